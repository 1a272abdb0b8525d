// codepage: converts command-line text between UTF-8 and GBK, a small check of the text layer.
//   codepage --to GBK TEXT      writes TEXT (UTF-8) as GBK bytes on standard output
//   codepage --from GBK FILE    reads GBK bytes from FILE and prints them as UTF-8
#include "platform/win/codepage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    using namespace platform::win;
    if (argc != 4 || std::string(argv[2]) == "" ||
        (std::string(argv[1]) != "--to" && std::string(argv[1]) != "--from") ||
        std::string(argv[2]) != "GBK") {
        std::fprintf(stderr, "usage: codepage --to GBK TEXT | codepage --from GBK FILE\n");
        return 2;
    }
    if (std::string(argv[1]) == "--to") {
        auto gbk = to_gbk(widen(argv[3]));
        if (!gbk) {
            std::fprintf(stderr, "codepage: %s\n", gbk.error().message.c_str());
            return 1;
        }
        std::fwrite(gbk->data(), 1, gbk->size(), stdout);
        return 0;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "codepage: cannot open %s\n", argv[3]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto text = from_gbk(bytes);
    if (!text) {
        std::fprintf(stderr, "codepage: %s: %s\n", argv[3], text.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", narrow(*text).c_str());
    return 0;
}
