// Linked into every benchmark program: its run's context names the processor
// and the kernel's vector unit (printed before the results, and kept in the
// JSON output's context).
#include "bench/machine.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "kernel/render/vectorunit.h"

std::string BenchProcessorModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string("unknown processor") : line.substr(start);
    }
    return "unknown processor";
}

std::string BenchMachine() {
    return BenchProcessorModel() + ", vector unit " + LwVectorUnitName();
}

namespace {

const bool kNamed = [] {
    benchmark::AddCustomContext("processor", BenchProcessorModel());
    benchmark::AddCustomContext("vector unit", LwVectorUnitName());
    return true;
}();

}  // namespace
