#pragma once

#include <string>

// The payloads every encoder benchmark uses, so that the peers see the same inputs.
inline const std::string& HelloWorld()
{
    static const std::string text = "HELLO WORLD";
    return text;
}

// 300 bytes of ordinary lower-case text: byte mode for every encoder.
inline const std::string& Ascii300()
{
    static const std::string text = [] {
        const std::string sentence = "the quick brown fox jumps over the lazy dog; ";
        std::string out;
        while (out.size() < 300)
            out += sentence;
        return out.substr(0, 300);
    }();
    return text;
}

// 7089 digits: exactly the capacity of version 40 at level L.
inline const std::string& Digits7089()
{
    static const std::string text = [] {
        std::string out(7089, '0');
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = char('0' + (i * 7 + i / 13) % 10);
        return out;
    }();
    return text;
}
