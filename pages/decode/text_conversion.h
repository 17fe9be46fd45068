#pragma once

// Conversions of decoded bytes taken as UTF-8 text into the desktop's code pages. OEM and ANSI
// are both GBK on the Chinese desktop the program serves. Characters the code page lacks become
// '?', and invalid UTF-8 sequences become the replacement character before that.
//
// Contract of both: a null source gives 0. Without a target (null), the result is the size the
// converted text needs, terminating zero included. With a target whose capacity is at least
// that size, the text and its terminating zero are written and their byte count is returned;
// with a smaller capacity the result is 0 and nothing is written.
int Utf8ToOemText(const char* source, char* target, int capacity);
int Utf8ToAnsiText(const char* source, char* target, int capacity);
