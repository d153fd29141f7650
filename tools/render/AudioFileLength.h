#pragma once

#include "AudioFiles.h"

namespace tarnix::render
{
// How many sample frames `file` really holds, which is never more than the
// `reader` opened on it claims. A header's length is only a claim: a file cut
// short, or one whose data chunk says 0xFFFFFFFF bytes, holds far less, and
// the framework's readers pad a read past the real end with silence.
// - WAV, AIFF: the complete frames between the data's start and the file's end.
// - FLAC: the claimed length when its last sample decodes, else the samples of
//   every frame that decodes.
// - Ogg Vorbis: the reader's length already comes from the pages present.
juce::int64 countSamplesInFile (const juce::File& file, FileType type, const juce::AudioFormatReader& reader, AudioFileFormats& formats);
} // namespace tarnix::render
