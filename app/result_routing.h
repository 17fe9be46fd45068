#pragma once

class DataSender;
class DecodeService;
class HistoryStore;
struct GeneratedSymbol;

// Passes every symbol decoder reports on to the data interface and the history, for as long as
// the three live. sender or history may be null. Sending only queues a datagram, and recording
// only queues a row: neither waits.
void RouteResults(DecodeService& decoder, DataSender* sender, HistoryStore* history);

// Records a symbol the generation pages wrote in the history.
void RecordGenerated(HistoryStore& history, const GeneratedSymbol& symbol);
