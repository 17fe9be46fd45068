#include "data_interface.h"

#include "pages/interface/interface_settings.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int dataSocket = -1;

} // namespace

int InitDataInterface()
{
    if (LoadSettings() != 1)
        CurrentSettings() = DefaultSettings();

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    dataSocket = fd;
    return 1;
}

int DataSocket()
{
    return dataSocket;
}
