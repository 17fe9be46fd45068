#pragma once

#include <string>
#include <vector>

// An independent reader for tests: the raw data bytes of every QR code libzbar finds in an
// 8-bit gray image (rows from the top, `width` bytes each), read in binary mode so that no
// character-set conversion touches them.
std::vector<std::string> ScanQrWithZbar(const unsigned char* gray, int width, int height);

// The same for a picture file of any format Qt reads, taken as gray; nothing when it cannot be
// read.
std::vector<std::string> ScanQrFileWithZbar(const std::string& path);
