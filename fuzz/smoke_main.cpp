// A small stand-in for libFuzzer's driver, linked into each target when it is built by GCC for the test
// tree: it runs every seed, then mutates seeds at random (bytes, dictionary tokens, numbers, pieces of
// other seeds) for a while. No coverage guides it; scripts/fuzz.sh runs the real fuzzer for long runs.
// It takes libFuzzer's own options, so a failing input replays the same way with either build:
//   fuzz_<target> [-max_total_time=S] [-seed=N] [-timeout=S] [-dict=FILE] [-artifact_prefix=P] DIR|FILE...
// With files alone (no folder, no -max_total_time) it only runs those files.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// A target's own mutation, when it has one (it mutates plain bytes through LLVMFuzzerMutate).
extern "C" __attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                                                unsigned int seed);
// The sanitizers' runtime, when the build has one: called after a report, before the process ends.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

using Bytes = std::vector<uint8_t>;

struct Options {
    double seconds = -1;
    unsigned long seed = 1;
    unsigned timeout = 30;
    std::string dict;
    std::string artifactPrefix = "./";
    std::vector<std::string> inputs;
};

// The input being run, for the handlers that save it when the process dies on it.
const uint8_t* currentData = nullptr;
size_t currentSize = 0;
char crashPath[4096];

void say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Only async-signal-safe calls: this runs from a signal handler or the sanitizer's death callback.
void saveCurrentInput() {
    if (currentData == nullptr) return;
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < currentSize; ++i)
        hash = (hash ^ currentData[i]) * 1099511628211ull;
    char name[17];
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[i] = "0123456789abcdef"[hash & 15];
    name[16] = '\0';
    const size_t prefix = std::strlen(crashPath);
    std::memcpy(crashPath + prefix, name, sizeof name);
    const int fd = open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        while (done < currentSize) {
            const ssize_t n = write(fd, currentData + done, currentSize - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        say("failing input saved as ");
        say(crashPath);
        say("\n");
    }
    crashPath[prefix] = '\0';
    currentData = nullptr;
}

void onDeath() {
    saveCurrentInput();
}

void onAbort(int) {
    saveCurrentInput();
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void onTimeout(int) {
    say("an input ran past the time limit (-timeout)\n");
    saveCurrentInput();
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void run(const Bytes& input, unsigned timeout) {
    // A copy of exactly the input's size, so a read past its end is caught as with libFuzzer.
    auto* data = new uint8_t[std::max<size_t>(input.size(), 1)];
    std::copy(input.begin(), input.end(), data);
    currentData = data;
    currentSize = input.size();
    alarm(timeout);
    LLVMFuzzerTestOneInput(data, input.size());
    alarm(0);
    currentData = nullptr;
    delete[] data;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libFuzzer's dictionary format: one quoted token a line, optionally named (name="token"), with \\, \"
// and \xNN escapes; '#' starts a comment line.
std::vector<Bytes> readDictionary(const std::string& path) {
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read the dictionary %s\n", path.c_str());
        std::exit(2);
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line[line.find_first_not_of(" \t")] == '#' || open == std::string::npos ||
            close <= open)
            continue;
        Bytes token;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                if (line[i + 1] == 'x' && i + 3 < close) {
                    token.push_back(static_cast<uint8_t>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
                    i += 3;
                } else {
                    token.push_back(static_cast<uint8_t>(line[++i]));
                }
            } else {
                token.push_back(static_cast<uint8_t>(line[i]));
            }
        }
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

class Mutator {
  public:
    Mutator(const std::vector<Bytes>& seeds, std::vector<Bytes> dictionary, unsigned long seed,
            size_t maxSize)
        : seeds_(seeds), dictionary_(std::move(dictionary)), random_(seed), maxSize_(maxSize) {}

    // A seed with one to five changes stacked, as libFuzzer's default mutation depth; through the
    // target's own mutation when it has one.
    Bytes next() {
        Bytes data = seeds_[below(seeds_.size())];
        if (LLVMFuzzerCustomMutator) {
            const size_t size = std::min(data.size(), maxSize_);
            data.resize(maxSize_);
            data.resize(
                LLVMFuzzerCustomMutator(data.data(), size, maxSize_, static_cast<unsigned>(random_())));
            return data;
        }
        mutateBytes(data);
        return data;
    }

    // One to five changes of plain bytes, within the largest size.
    void mutateBytes(Bytes& data, size_t largest = SIZE_MAX) {
        const size_t depth = 1 + below(5);
        for (size_t i = 0; i < depth; ++i)
            mutate(data);
        data.resize(std::min({data.size(), maxSize_, largest}));
    }

  private:
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    Bytes someBytes() {
        static const char* const numbers[] = {"0",           "-1",         "1e308",  "-1e20", "2147483647",
                                              "-2147483648", "4294967296", "1e-300", "0.5",   "NaN"};
        switch (below(3)) {
        case 0:
            if (!dictionary_.empty()) return dictionary_[below(dictionary_.size())];
            [[fallthrough]];
        case 1: {
            const char* number = numbers[below(std::size(numbers))];
            return Bytes(number, number + std::strlen(number));
        }
        default: {
            const Bytes& other = seeds_[below(seeds_.size())];
            if (other.empty()) return {};
            const size_t from = below(other.size());
            const size_t length = 1 + below(std::min<size_t>(other.size() - from, 64));
            return Bytes(other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + length));
        }
        }
    }

    void mutate(Bytes& data) {
        const size_t at = below(data.size() + 1);
        switch (below(8)) {
        case 0: // erase a run
            if (at < data.size())
                data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(
                                              at + 1 + below(std::min<size_t>(data.size() - at, 16))));
            break;
        case 1: // flip a bit
            if (at < data.size()) data[at] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 2: // any byte
            if (at < data.size()) data[at] = static_cast<uint8_t>(below(256));
            break;
        case 3: { // a run of one byte
            const Bytes run(1 + below(16), data.empty() ? uint8_t{'0'} : data[below(data.size())]);
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 4: { // a number in the text becomes another
            size_t start = at;
            while (start < data.size() && !(data[start] >= '0' && data[start] <= '9'))
                ++start;
            if (start == data.size()) break;
            size_t end = start;
            while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == '.' ||
                                         data[end] == 'e' || data[end] == '-'))
                ++end;
            if (start > 0 && data[start - 1] == '-') --start;
            const Bytes number = someBytes();
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(start),
                       data.begin() + static_cast<std::ptrdiff_t>(end));
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(start), number.begin(), number.end());
            break;
        }
        case 5: { // the input cut short, or continued with another seed's end
            const Bytes& other = seeds_[below(seeds_.size())];
            data.resize(at);
            if (below(2) == 0 && !other.empty()) {
                const size_t from = below(other.size());
                data.insert(data.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            }
            break;
        }
        case 6: { // a piece of the input repeated elsewhere
            if (data.empty()) break;
            const size_t from = below(data.size());
            const Bytes piece(
                data.begin() + static_cast<std::ptrdiff_t>(from),
                data.begin() +
                    static_cast<std::ptrdiff_t>(from + 1 + below(std::min<size_t>(data.size() - from, 256))));
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        default: { // a token, a number or a piece of another seed
            const Bytes piece = someBytes();
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        }
    }

    const std::vector<Bytes>& seeds_;
    std::vector<Bytes> dictionary_;
    std::mt19937_64 random_;
    size_t maxSize_;
};

// The mutator of the run, for LLVMFuzzerMutate.
Mutator* activeMutator = nullptr;

} // namespace

// libFuzzer's mutation of plain bytes, which a target's own mutation calls.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
    if (!activeMutator) return size;
    Bytes bytes(data, data + size);
    activeMutator->mutateBytes(bytes, maxSize);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return bytes.size();
}

namespace {

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            const size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("-max_total_time="))
            options.seconds = std::atof(v);
        else if (const char* v = value("-seed="))
            options.seed = std::strtoul(v, nullptr, 10);
        else if (const char* v = value("-timeout="))
            options.timeout = static_cast<unsigned>(std::atoi(v));
        else if (const char* v = value("-dict="))
            options.dict = v;
        else if (const char* v = value("-artifact_prefix="))
            options.artifactPrefix = v;
        else if (arg.size() > 1 && arg[0] == '-')
            std::fprintf(stderr, "option ignored: %s\n", arg.c_str());
        else
            options.inputs.push_back(arg);
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.artifactPrefix.size() + 17 > sizeof crashPath) {
        std::fprintf(stderr, "-artifact_prefix is too long\n");
        return 2;
    }
    std::strcpy(crashPath, options.artifactPrefix.c_str());
    std::strcat(crashPath, "crash-");
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(onDeath);
    std::signal(SIGABRT, onAbort);
    std::signal(SIGALRM, onTimeout);
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    // Folders in name order and their files sorted, so that a run is the same from one machine to the next.
    std::vector<std::filesystem::path> files;
    bool folders = false;
    for (const std::string& input : options.inputs) {
        if (std::filesystem::is_directory(input)) {
            folders = true;
            std::vector<std::filesystem::path> inFolder;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(input))
                if (entry.is_regular_file()) inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (std::filesystem::is_regular_file(input)) {
            files.push_back(input);
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", input.c_str());
            return 2;
        }
    }
    std::vector<Bytes> seeds;
    size_t largest = 0;
    for (const auto& file : files) {
        seeds.push_back(readFile(file));
        largest = std::max(largest, seeds.back().size());
        run(seeds.back(), options.timeout);
    }
    std::fprintf(stderr, "ran %zu seed files\n", seeds.size());
    if (!folders && options.seconds < 0) return 0;
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files to mutate\n");
        return 2;
    }

    // Inputs may grow to twice the largest seed, which leaves room for long texts and many bars.
    Mutator mutator(seeds, options.dict.empty() ? std::vector<Bytes>{} : readDictionary(options.dict),
                    options.seed, std::max<size_t>(2 * largest, 4096));
    activeMutator = &mutator;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(options.seconds < 0 ? 5.0 : options.seconds);
    size_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        run(mutator.next(), options.timeout);
        ++runs;
    }
    std::fprintf(stderr, "Done %zu mutated inputs in %g s (seed %lu)\n", runs,
                 options.seconds < 0 ? 5.0 : options.seconds, options.seed);
    return 0;
}
