#pragma once

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

namespace tarnix::bench
{
// Google Benchmark's main, run with JUCE initialised (processors, editors and
// the message manager need it). `registerAll` adds the benchmarks that are
// registered at run time.
inline int runBenchmarks (int argc, char** argv, void (*registerAll)() = nullptr)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (registerAll != nullptr)
        registerAll();

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace tarnix::bench
