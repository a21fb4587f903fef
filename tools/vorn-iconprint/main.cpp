#include <iostream>
#include <vector>

#include "iconprint.h"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    try {
        std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
        return vorn::iconprint::Run(arguments, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "vorn-iconprint: " << error.what() << "\n";
        return vorn::iconprint::kSomeWithoutIcon;
    }
}
