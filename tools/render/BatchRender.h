#pragma once

#include "FileRender.h"
#include "RenderOptions.h"

#include <vector>

namespace tarnix::render
{
// A processor set up from the command line's settings, one per file.
using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

// Where each input of a -o DIR command line goes.
struct BatchPlan
{
    juce::File outputDir;
    std::vector<FileJob> jobs; // in the order the inputs were given
};

// Maps every input to DIR/<its name> (with --format's extension when given).
// Refuses, before anything is written, two inputs that would land on the same
// output, an output that would overwrite any input, a DIR that is a file, and
// a --bits that some output format cannot hold.
std::optional<Failure> planBatch (const Options& options, BatchPlan& plan);

// Renders the plan `--jobs` files at a time: a file that fails is reported in
// one line and the others go on. Returns the exit status: 0 when all were
// written, 1 when any failed, 130 when interrupted (complete outputs stay).
int renderBatch (const Options& options, const BatchPlan& plan, const ProcessorFactory& makeProcessor, Console& console);
} // namespace tarnix::render
