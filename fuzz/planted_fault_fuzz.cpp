// A target with two planted faults, for the tests that the smoke driver finds a fault by mutation and keeps
// the input that shows it. CV_PLANTED_FAULT picks one: "abort" aborts on an input holding the number -1, as
// a broken property does; "overflow" reads one byte past the input when it holds "null".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* fault = std::getenv("CV_PLANTED_FAULT");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (fault != nullptr && std::strcmp(fault, "abort") == 0 && text.find("-1") != std::string_view::npos)
        std::abort();
    if (fault != nullptr && std::strcmp(fault, "overflow") == 0 &&
        text.find("null") != std::string_view::npos)
        return data[size] == 0 ? 1 : 0;
    return 0;
}
