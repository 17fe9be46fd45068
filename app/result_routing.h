#pragma once

class DataSender;
class HistoryStore;
struct GeneratedSymbol;

// Passes what the decode paths hand to the decode page on to the data interface and the
// history. Either may be null. The calls come on the thread that decoded (the camera's capture
// thread among them) and only queue or send a datagram without waiting.
void RouteResults(DataSender* sender, HistoryStore* history);

// Records a symbol the generation pages wrote in the history.
void RecordGenerated(HistoryStore& history, const GeneratedSymbol& symbol);

// Stops passing anything on (before sender or history go away).
void StopRoutingResults();
