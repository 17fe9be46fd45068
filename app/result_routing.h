#pragma once

class DataSender;
class HistoryStore;

// Passes what the decode paths hand to the decode page, and what the generation pages write, on
// to the data interface (decoded records only) and the history. Either may be null. The calls
// come on the thread that decoded (the camera's capture thread among them) and only queue or
// send a datagram without waiting.
void RouteResults(DataSender* sender, HistoryStore* history);

// Stops passing anything on (before sender or history go away).
void StopRoutingResults();
