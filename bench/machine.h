// The machine a benchmark runs on, named beside its ratios: a ratio against a
// peer program holds for one processor and one vector unit, and is not read
// without them. Every benchmark program prints both with its run's context
// (bench/common/machine.cpp); the renderers' benchmarks put them in their
// labels too.
#pragma once

#include <string>

// The processor's model name ("unknown processor" when it cannot be read).
std::string BenchProcessorModel();
// "<model>, vector unit <unit>", the unit the kernel's loops use in this run.
std::string BenchMachine();
