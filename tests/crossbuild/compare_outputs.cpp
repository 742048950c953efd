// Compares two outputs of the same program from two builds, number by number:
//   compare_outputs FILE_A FILE_B [RELATIVE_TOLERANCE]   (default 0: bit for bit)
// Lines are split at blanks, commas and '='; words that are not numbers must be
// the same, numbers (decimal, or 16 hex digits: the bits of a double) equal
// within the relative tolerance. Line ends (LF or CR LF) do not count. Prints how
// many numbers were equal bit for bit and the largest relative difference; the
// exit code is 1 when anything differs beyond the tolerance.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ' || c == ',' || c == '=' || c == '\t' || c == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool Number(const std::string& word, double* value)
{
    if (word.size() == 16 && word.find_first_not_of("0123456789abcdef") == std::string::npos) {
        const uint64_t bits = std::strtoull(word.c_str(), nullptr, 16);
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: compare_outputs FILE_A FILE_B [RELATIVE_TOLERANCE]\n");
        return 2;
    }
    const double tolerance = argc > 3 ? std::strtod(argv[3], nullptr) : 0.0;
    std::ifstream a(argv[1]), b(argv[2]);
    if (!a || !b) {
        std::fprintf(stderr, "compare_outputs: cannot read %s\n", !a ? argv[1] : argv[2]);
        return 2;
    }
    long lines = 0, numbers = 0, exact = 0, faults = 0;
    double largest = 0;
    std::string la, lb;
    for (;;) {
        const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB)
            break;
        ++lines;
        const std::vector<std::string> wa = Words(moreA ? la : ""), wb = Words(moreB ? lb : "");
        bool same = moreA == moreB && wa.size() == wb.size();
        for (size_t k = 0; same && k < wa.size(); ++k) {
            double x = 0, y = 0;
            if (Number(wa[k], &x) && Number(wb[k], &y)) {
                ++numbers;
                if (std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y))) {
                    ++exact;
                    continue;
                }
                const double scale = std::max(std::fabs(x), std::fabs(y));
                const double relative = scale > 0 ? std::fabs(x - y) / scale : 0.0;
                largest = std::max(largest, relative);
                same = relative <= tolerance;
            } else {
                same = wa[k] == wb[k];
            }
        }
        if (!same && ++faults <= 10)
            std::printf("line %ld differs:\n  < %s\n  > %s\n", lines, moreA ? la.substr(0, 300).c_str() : "(none)",
                        moreB ? lb.substr(0, 300).c_str() : "(none)");
    }
    std::printf("%ld lines, %ld numbers, %ld bit for bit, largest relative difference %.3g, %ld lines differ "
                "beyond %.3g\n",
                lines, numbers, exact, largest, faults, tolerance);
    return faults == 0 ? 0 : 1;
}
