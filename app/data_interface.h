#pragma once

// Loads the data-interface settings (or takes their defaults) and opens the interface's
// IPv4 UDP socket, bound to any local address and a port the system picks. 1 when the socket
// is bound, -1 otherwise. Nothing is ever sent on it; the settings are only kept.
int InitDataInterface();

// The socket descriptor, -1 while no socket exists.
int DataSocket();
