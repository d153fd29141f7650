#pragma once

#include "FileRender.h"
#include "Manifest.h"
#include "ParameterState.h"
#include "RenderOptions.h"

#include <string>
#include <vector>

namespace tarnix::render
{
// Where each input of a -o DIR command line goes.
struct BatchPlan
{
    juce::File outputDir;
    std::vector<FileJob> jobs; // this part's (--shard), in the order the inputs were given
    int batchSize = 0;         // inputs of the whole batch, every part's
};

// Maps every input to DIR/<its name> (with --format's extension when given);
// an input that is a folder gives every audio file below it, each to the
// same path below DIR. Refuses, before anything is written, two inputs that
// would land on the same output, an output that would overwrite any input,
// a DIR that is a file, and a --bits that some output format cannot hold.
// With --shard, the checks cover the whole batch and `jobs` only the part.
std::optional<Failure> planBatch (const Options& options, BatchPlan& plan);

// FNV-1a, 64 bits: a hash that is the same on every machine and build.
juce::uint64 fnv1a64 (const std::string& bytes);

// MurmurHash3's 64-bit finaliser: every bit of the result depends on every
// bit of `hash`.
juce::uint64 mix64 (juce::uint64 hash);

// The part, from 0 to count - 1, that an input falls in: its path relative
// to its root (its name for a file given itself, the path below the folder
// for a folder's file) in bytes, h = mix64 (fnv1a64 (path)), and the part
// floor(h * count / 2^64).
int shardOf (const std::string& relativePath, int count);

// Renders the plan `--jobs` files at a time, each through an engine of its
// own with the command line's settings (`parameters`, read only): a file that
// fails is reported in one line and the others go on. Returns the exit
// status: 0 when all were written (or skipped), 1 when any failed, 130 when
// interrupted (complete outputs stay). Each file's outcome is appended to
// `manifest` when given.
int renderBatch (const Options& options,
                 const BatchPlan& plan,
                 const state::ParameterState& parameters,
                 Console& console,
                 Manifest* manifest = nullptr);
} // namespace tarnix::render
