// libFuzzer target: the first bytes choose the options, the rest is the text. Any input must
// give a status, and a success a symbol that the JPEG writer accepts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qrencode/core/qr_tables.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

namespace {

std::int32_t TakeInt(const std::uint8_t*& data, std::size_t& size)
{
    std::int32_t value = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    if (!symbol)
        return 0;
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = TakeInt(data, size);
    symbol->versionOption = TakeInt(data, size);
    symbol->inputMode = (TakeInt(data, size) & 1) ? QrInputGb2312 : QrInputBytes;
    // An exact copy without terminator, so that a read past the length is caught.
    std::vector<unsigned char> text(data, data + size);
    const int status = EncodeQrSymbol(symbol, text.data(), int(text.size()));
    if (status == 0) {
        if (!IsQrVersion(symbol->versionOption) ||
            symbol->rows != SymbolSize(symbol->versionOption) || !QrModuleDark(*symbol, 0, 0))
            std::abort();
        std::vector<std::uint8_t> jpeg;
        if (WriteSymbolJpegToMemory(symbol, 1, jpeg) != 1)
            std::abort();
    } else if (status < 5 || std::strncmp(symbol->errorText, "error: ", 7) != 0) {
        std::abort();
    }
    return 0;
}
