/*
 * Runs one libzbar scan over a gray buffer that stays the caller's and turns the result into
 * records with four corners each. The scanner is configured first, then given the image, and a
 * guard releases both handles on whichever return is taken. Single QR symbols go straight to the
 * output, while a joined group is replaced by its members. Records are appended, so whatever the
 * vector already holds stays in front.
 */
#include "decode/zbar_locator.h"

#include <zbar.h>

// In C++ the C API of zbar.h lives in namespace zbar.
using namespace zbar;

namespace {

// Both handles start null, so an early return destroys just what was created by then. A copy of
// the guard would destroy the same handles twice.
struct ScannerGuard {
    zbar_image_scanner_t* scanner = nullptr;
    zbar_image_t* image = nullptr;
    ~ScannerGuard()
    {
        if (image)
            zbar_image_destroy(image);
        if (scanner)
            zbar_image_scanner_destroy(scanner);
    }
};

// The order matters: ZBAR_NONE addresses all symbologies at once, so switching them off after
// enabling QR would disable QR too. The chained ok stops at the first setting refused.
bool Configure(zbar_image_scanner_t* scanner)
{
    // Everything off, then QR alone; binary mode keeps zbar from guessing character sets.
    bool ok = zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0) == 0;
    ok = ok && zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1) == 0;
    ok = ok && zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1) == 0;
    ok = ok && zbar_image_scanner_set_config(scanner, ZBAR_PARTIAL, ZBAR_CFG_X_DENSITY, 1) == 0;
    ok = ok && zbar_image_scanner_set_config(scanner, ZBAR_PARTIAL, ZBAR_CFG_Y_DENSITY, 1) == 0;
    ok = ok && zbar_image_scanner_set_config(scanner, ZBAR_PARTIAL, ZBAR_CFG_POSITION, 1) == 0;
    return ok;
}

} // namespace

ZbarStatus LocateWithZbar(const unsigned char* pixels, int width, int height,
                          std::vector<ZbarSymbol>& out)
{
    ScannerGuard guard;
    guard.scanner = zbar_image_scanner_create();
    if (!guard.scanner)
        return ZbarStatus::CreateFailed;
    if (!Configure(guard.scanner))
        return ZbarStatus::InitFailed;
    guard.image = zbar_image_create();
    if (!guard.image)
        return ZbarStatus::ImageFailed;
    // Must precede the casts to unsigned, which would turn a negative size into a huge one. An
    // empty image counts as scanned with no symbols.
    if (width <= 0 || height <= 0)
        return ZbarStatus::Ok;
    // Y800 is one gray byte per pixel, so the buffer must hold width times height bytes with no
    // padding between rows.
    zbar_image_set_format(guard.image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(guard.image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // zbar takes a non-const pointer but only reads; no cleanup handler: the caller owns it.
    zbar_image_set_data(guard.image, pixels,
                        static_cast<unsigned long>(width) * static_cast<unsigned long>(height),
                        nullptr);
    zbar_scan_image(guard.scanner, guard.image);

    for (const zbar_symbol_t* sym = zbar_image_first_symbol(guard.image); sym;
         sym = zbar_symbol_next(sym)) {
        const zbar_symbol_type_t type = zbar_symbol_get_type(sym);
        if (type != ZBAR_QRCODE && type != ZBAR_PARTIAL)
            continue;
        ZbarSymbol found;
        found.orientation = zbar_symbol_get_orientation(sym);
        // A joined group (type 64) or an incomplete one (type 1, never passed on as such):
        // its members carry their own corners, and we group members ourselves.
        found.joinedGroup = zbar_symbol_first_component(sym) != nullptr;
        if (type == ZBAR_PARTIAL && !found.joinedGroup)
            continue;
        const unsigned points = zbar_symbol_get_loc_size(sym);
        if (points == 4 && !found.joinedGroup) {
            for (unsigned i = 0; i < 4; ++i)
                found.corners[i] = {double(zbar_symbol_get_loc_x(sym, i)),
                                    double(zbar_symbol_get_loc_y(sym, i))};
        }
        // The group itself is never appended, so records in the output have joinedGroup false. A
        // group of three with one member lacking its four corners adds two records.
        if (found.joinedGroup) {
            const zbar_symbol_set_t* parts = zbar_symbol_get_components(sym);
            for (const zbar_symbol_t* part = zbar_symbol_set_first_symbol(parts); part;
                 part = zbar_symbol_next(part)) {
                if (zbar_symbol_get_type(part) != ZBAR_QRCODE ||
                    zbar_symbol_get_loc_size(part) != 4)
                    continue;
                ZbarSymbol member;
                member.orientation = zbar_symbol_get_orientation(part);
                for (unsigned i = 0; i < 4; ++i)
                    member.corners[i] = {double(zbar_symbol_get_loc_x(part, i)),
                                         double(zbar_symbol_get_loc_y(part, i))};
                member.data.assign(zbar_symbol_get_data(part), zbar_symbol_get_data_length(part));
                out.push_back(member);
            }
            continue;
        }
        if (points != 4)
            continue;
        // Copied by length, as binary data may contain zero bytes, and copied now, as the guard
        // destroys the image on return.
        found.data.assign(zbar_symbol_get_data(sym), zbar_symbol_get_data_length(sym));
        out.push_back(found);
    }
    return ZbarStatus::Ok;
}
