/*
 * Builds the demo by adding every voice into one stereo float buffer, then fading the end and
 * scaling the whole to a fixed peak. synthesiseDemo sets the timing in beats and calls the note,
 * kick and tick generators, which add to what is already there, so the voices overlap freely and
 * their gains matter only relative to each other. The fade has to come before the scaling, so that
 * the peak is measured on what is finally heard. The noise comes from one generator with a fixed
 * seed, drawn from in beat order, so changing the number or length of the ticks changes the noise
 * of those after them.
 */
#include "DemoSignal.h"

#include <cmath>
#include <vector>

namespace tarnix::render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatSeconds = 60.0 / 96.0; // 96 BPM
// 8 beats of 0.625 s make 5 s, and with the tail 6 s: 288000 samples at 48 kHz.
constexpr int numBeats = 8;                 // two bars of 4/4
constexpr double tailSeconds = 1.0;
constexpr double fadeOutSeconds = 0.3;
constexpr float targetPeak = 0.5f; // -6 dBFS

// Equal temperament from A = 440 Hz at note 69: 12 notes lower halves it, so 57 gives 220 Hz, and
// the bass note 38 about 73.4 Hz.
double midiToHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Beats count from 0, and pitches are MIDI note numbers. The bass is kept apart because it is
// played louder and in the centre.
struct Chord
{
    int startBeat;
    int lengthBeats;
    int bass;
    std::vector<int> notes;
};

// Dm9, G13 (shell voicing), Cmaj9.
const std::vector<Chord>& progression()
{
    // The chords follow each other without a gap up to numBeats; synthesiseDemo knows the last one
    // by its reaching that beat.
    static const std::vector<Chord> chords {
        { 0, 2, 38, { 50, 53, 57, 60, 64 } },
        { 2, 2, 43, { 53, 59, 64 } },
        { 4, 4, 36, { 48, 52, 55, 59, 62 } },
    };
    return chords;
}

// A soft electric-piano-like note: a few harmonics, quick attack, long decay,
// short release at the end of its chord (the last chord rings into the tail).
void addNote (juce::AudioBuffer<float>& out, double sampleRate, double start, double length, double frequency,
              float gain, float pan)
{
    // Levels of the fundamental and the next three harmonics, at 2, 3 and 4 times its frequency.
    static constexpr double harmonics[] = { 1.0, 0.35, 0.12, 0.05 };
    const auto attack = 0.008, decayTime = 1.4, release = 0.08;
    const auto end = start + length + release;
    const auto first = (int) (start * sampleRate);
    // The last chord needs this limit: it starts at 2.5 s and lasts 3.5 s, so its release would
    // run to 6.08 s in a buffer of 6 s.
    const auto last = juce::jmin (out.getNumSamples(), (int) (end * sampleRate));
    // Constant-power panning: pan -1 is all left, 1 all right, and 0 gives each side about 0.707
    // of the gain, so a note sounds equally loud wherever it is placed.
    const auto leftGain = gain * std::cos ((pan + 1.0f) * 0.25f * juce::MathConstants<float>::pi);
    const auto rightGain = gain * std::sin ((pan + 1.0f) * 0.25f * juce::MathConstants<float>::pi);

    // Exponential decays advance by one factor per sample.
    double decay = 1.0;
    const auto decayStep = std::exp (-1.0 / (decayTime * sampleRate));
    double harmonicDecay[std::size (harmonics)], harmonicStep[std::size (harmonics)];

    for (size_t h = 0; h < std::size (harmonics); ++h)
    {
        harmonicDecay[h] = harmonics[h];
        // The fundamental (h = 0) gets a factor of exactly 1 and fades only with the common decay.
        harmonicStep[h] = std::exp (-0.8 * (double) h / sampleRate); // upper harmonics fade first
    }

    for (int i = first; i < last; ++i)
    {
        // `first` is rounded down, so t can begin a fraction of a sample below 0; the clamp in the
        // next line then holds the envelope at 0.
        const auto t = i / sampleRate - start;
        auto envelope = juce::jlimit (0.0, 1.0, t / attack) * decay;
        decay *= decayStep;

        // A straight ramp over the release: 0.04 s after the chord's end, half of the level is
        // left.
        if (t > length)
            envelope *= juce::jmax (0.0, 1.0 - (t - length) / release);

        double sample = 0.0;

        for (size_t h = 0; h < std::size (harmonics); ++h)
        {
            sample += harmonicDecay[h] * std::sin (twoPi * frequency * (double) (h + 1) * t);
            harmonicDecay[h] *= harmonicStep[h];
        }

        out.addSample (0, i, (float) (sample * envelope) * leftGain);
        out.addSample (1, i, (float) (sample * envelope) * rightGain);
    }
}

// A kick drum: a sine whose pitch falls fast from about 160 Hz to 48 Hz.
void addKick (juce::AudioBuffer<float>& out, double sampleRate, double start, float gain)
{
    const auto first = (int) (start * sampleRate);
    const auto last = juce::jmin (out.getNumSamples(), first + (int) (0.6 * sampleRate));
    double phase = 0.0;

    for (int i = first; i < last; ++i)
    {
        const auto t = (i - first) / sampleRate;
        const auto frequency = 48.0 + 110.0 * std::exp (-t / 0.035);
        // The phase is summed step by step because the frequency changes all the time; sin (2 pi f
        // t) with a moving f would bend the pitch wrongly.
        phase += twoPi * frequency / sampleRate;
        // The 2 ms rise keeps the start from clicking.
        const auto sample = (float) (std::sin (phase) * std::exp (-t / 0.22) * juce::jmin (1.0, t / 0.002)) * gain;
        out.addSample (0, i, sample);
        out.addSample (1, i, sample);
    }
}

// A short high-passed noise tick, like a closed hi-hat.
void addTick (juce::AudioBuffer<float>& out, double sampleRate, double start, float gain, juce::Random& random)
{
    // `random` is passed by reference so that each tick carries on the sequence; a fresh generator
    // with the same seed would make all ticks identical.
    const auto first = (int) (start * sampleRate);
    const auto last = juce::jmin (out.getNumSamples(), first + (int) (0.15 * sampleRate));
    float previous = 0.0f;

    for (int i = first; i < last; ++i)
    {
        const auto t = (i - first) / sampleRate;
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        const auto highPassed = white - previous; // first difference: mostly treble
        previous = white;
        const auto sample = highPassed * (float) std::exp (-t / 0.025) * gain;
        // Slightly quieter on the left, which sets the tick a little right of centre.
        out.addSample (0, i, sample * 0.8f);
        out.addSample (1, i, sample);
    }
}
} // namespace

juce::AudioBuffer<float> synthesiseDemo (double sampleRate)
{
    const auto totalSeconds = numBeats * beatSeconds + tailSeconds;
    juce::AudioBuffer<float> out (2, (int) (totalSeconds * sampleRate));
    out.clear();

    for (const auto& chord : progression())
    {
        const auto start = chord.startBeat * beatSeconds;
        // The last chord sounds through the tail as well: 4 beats are 2.5 s, plus 1 s.
        const auto isLast = chord.startBeat + chord.lengthBeats >= numBeats;
        const auto length = chord.lengthBeats * beatSeconds + (isLast ? tailSeconds : 0.0);

        for (size_t n = 0; n < chord.notes.size(); ++n)
        {
            // Spread the voicing across the stereo field, low notes nearer the centre.
            const auto pan = ((n % 2 == 0) ? -1.0f : 1.0f) * (0.15f + 0.1f * (float) n);
            addNote (out, sampleRate, start, length, midiToHz (chord.notes[n]), 0.12f, pan);
        }

        addNote (out, sampleRate, start, length, midiToHz (chord.bass), 0.3f, 0.0f);
    }

    juce::Random random (1234);

    for (int beat = 0; beat < numBeats; ++beat)
    {
        addKick (out, sampleRate, beat * beatSeconds, 0.9f);
        addTick (out, sampleRate, (beat + 0.5) * beatSeconds, 0.25f, random);
    }

    // A linear fade that reaches silence on the very last sample.
    const auto fadeLength = (int) (fadeOutSeconds * sampleRate);
    const auto fadeStart = out.getNumSamples() - fadeLength;

    for (int i = 0; i < fadeLength; ++i)
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.setSample (ch, fadeStart + i, out.getSample (ch, fadeStart + i) * (float) (fadeLength - 1 - i) / (float) (fadeLength - 1));

    // A peak of 1.25 gives a gain of 0.4 and so lands on 0.5. The float buffer holds sums above 1
    // until then, and the test avoids dividing by 0 on silence.
    if (const auto peak = out.getMagnitude (0, out.getNumSamples()); peak > 0.0f)
        out.applyGain (targetPeak / peak);

    return out;
}
} // namespace tarnix::render
