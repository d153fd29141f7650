/*
 * Checks by comparison that misuse of the CLAP interface leaves no trace in the sound. The main
 * test walks a table of cases: each gives one plug-in a broken call, gives a second one the
 * corrected call or none, then renders the same signal through both and compares the output bit
 * for bit. Calls with damaged audio start as a valid RawCall, which damagedCall spoils just before
 * sending it. The other tests cover activation values that must be refused and a one-channel host,
 * whose output is compared with the bare processor's instead of a twin's.
 */
#include "ClapTestHost.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tarnix::test;
using namespace tarnix::test::clap;

// A host that breaks the headers' rules loses nothing: each broken call is
// ignored, clamped or refused, and afterwards the plug-in plays exactly what a
// twin plays that got the call as the rules want it (or not at all).
namespace
{
// Also the size of RawCall's buffers, so its frames_count must not be raised above this.
constexpr int blockSize = 512;

// Two separate instances that differ only in what a case does to them. Any difference in their
// later output therefore comes from the broken call.
struct Pair
{
    HostedPlugin broken, twin;
};

// Renders the same blocks through both and compares them.
void expectSameRender (Pair& pair, int blocks = 4)
{
    auto a = makeTestSignal (2, blocks * blockSize, 44100.0, 0.5f);
    // Rendering overwrites the buffer, so the twin needs its own copy of the input, made before
    // the first render.
    auto b = a;
    renderInBlocks (pair.broken, a, blockSize);
    renderInBlocks (pair.twin, b, blockSize);
    // No tolerance: a parameter that moved or an engine state that drifted, however slightly, must
    // fail here.
    EXPECT_TRUE (bitIdentical (a, b));
    // Two renders that went wrong in the same way could still match, so the samples are also
    // checked for NaN and infinity.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (a.getSample (ch, i)));
}

// A process call with the test signal's first block, for the cases to damage.
struct RawCall
{
    // The order of the members matters: the channel arrays below take their pointers from these
    // buffers, and members are initialised in the order they are declared. The pointers lead into
    // the object itself, so a copy of a RawCall would still refer to the original's buffers.
    juce::AudioBuffer<float> in { 2, blockSize }, out { 2, blockSize };
    float* inChannels[2] { in.getWritePointer (0), in.getWritePointer (1) };
    float* outChannels[2] { out.getWritePointer (0), out.getWritePointer (1) };
    clap_audio_buffer_t inBuffer {}, outBuffer {};
    clap_process_t process {};
    EventList events;

    RawCall()
    {
        // AudioBuffer doesn't clear its memory on construction. Zeroed, the call carries silence,
        // and what it is there to deliver is its event.
        in.clear();
        out.clear();
        inBuffer.data32 = inChannels;
        inBuffer.channel_count = 2;
        outBuffer.data32 = outChannels;
        outBuffer.channel_count = 2;
        // In CLAP, -1 means that the host has no steady clock to offer.
        process.steady_time = -1;
        process.frames_count = blockSize;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = events.list();
    }
};

struct Case
{
    // Shown by SCOPED_TRACE with each failure, since all the cases share one test.
    const char* name;
    // What the broken host does to `broken` (active unless said otherwise).
    std::function<void (HostedPlugin&)> breakIt;
    // The same, as the rules want it, done to `twin`; may be empty.
    std::function<void (HostedPlugin&)> doItRight;
    // When false, breakIt and doItRight must each activate their plug-in themselves, because the
    // comparison afterwards renders through both.
    bool activateFirst = true;
};

// Sends a process call that is correct except for what `damage` changes, and checks the status.
// The call carries an event setting 0x7101 to 5.0, which must take effect even if the audio is
// refused; that is why most of these cases pair with inputTo5.
void damagedCall (HostedPlugin& p, std::function<void (RawCall&)> damage, clap_process_status expected = CLAP_PROCESS_ERROR)
{
    RawCall call;
    call.events.add ({ 0, 0x7101, 5.0 });
    call.process.in_events = call.events.list();
    // Damage comes last, so it can replace anything set up before it, including the event list.
    damage (call);
    EXPECT_EQ (p.processRaw (&call.process), expected);
}

// The damaged calls above still carry their event: the twin gets it by flush.
void inputTo5 (HostedPlugin& p) { p.flush ({ { 0, 0x7101, 5.0 } }); }
} // namespace

TEST (ClapHostileHost, EveryBrokenCallIsSurvivedAndTheNextCorrectOneWorks)
{
    // An empty second function means that the broken call must have no effect at all. Otherwise it
    // states the effect the call must have, and the render afterwards tells whether it had it.
    const Case cases[] = {
        { "process before activate",
          [] (HostedPlugin& p) {
              juce::AudioBuffer<float> b (2, blockSize);
              b.clear();
              // Unlike the damaged calls further down, a call before activation loses its event
              // too: the twin is only activated and never gets the 5.0.
              EXPECT_EQ (p.process (b, { { 0, 0x7101, 5.0 } }), CLAP_PROCESS_ERROR);
              EXPECT_TRUE (p.activate (44100.0));
          },
          [] (HostedPlugin& p) { EXPECT_TRUE (p.activate (44100.0)); }, false },
        { "second activate", [] (HostedPlugin& p) { EXPECT_FALSE (p.plugin->activate (p.plugin, 96000.0, 1, 64)); }, {} },
        { "null process", [] (HostedPlugin& p) { EXPECT_EQ (p.processRaw (nullptr), CLAP_PROCESS_ERROR); }, {} },
        { "no output ports", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.process.audio_outputs = nullptr; }); }, inputTo5 },
        { "no input ports", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.process.audio_inputs_count = 0; }); }, inputTo5 },
        { "null channel array", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.outBuffer.data32 = nullptr; }); }, inputTo5 },
        { "null channel", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.inChannels[1] = nullptr; }); }, inputTo5 },
        { "no channels", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.outBuffer.channel_count = 0; }); }, inputTo5 },
        { "64-bit buffers only",
          [] (HostedPlugin& p) {
              damagedCall (p, [] (RawCall& c) {
                  // Static because the pointer is stored in the call and must outlive this lambda:
                  // processRaw runs only after it has returned.
                  static double* none[2] {};
                  c.outBuffer.data64 = none;
                  c.outBuffer.data32 = nullptr;
              });
          },
          inputTo5 },
        { "null event list", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.process.in_events = nullptr; }, CLAP_PROCESS_CONTINUE); },
          [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.process.in_events = nullptr; }, CLAP_PROCESS_CONTINUE); } },
        { "zero frames", [] (HostedPlugin& p) { damagedCall (p, [] (RawCall& c) { c.process.frames_count = 0; }, CLAP_PROCESS_CONTINUE); },
          inputTo5 },
        { "unknown ids", [] (HostedPlugin& p) { p.flush ({ { 0, 0, 1.0 }, { 0, 0x7100, 1.0 }, { 0, 9, 1.0 }, { 0, 0xffffffff, 1.0 } }); }, {} },
        { "NaN and infinite values",
          [] (HostedPlugin& p) {
              // Values that aren't finite are dropped, not clamped: the twin gets nothing here,
              // whereas in the next case 100.0 has to act like 20.0.
              p.flush ({ { 0, 0x7101, std::nan ("") }, { 0, 0x7102, INFINITY }, { 0, 0x7107, -INFINITY } });
              EXPECT_EQ (p.value (0x7101), 0.0);
          },
          {} },
        { "values out of range",
          [] (HostedPlugin& p) { p.flush ({ { 0, 0x7101, 100.0 }, { 0, 0x7104, -1e30 }, { 0, 0x7108, 7.0 }, { 0, 0x7109, -3.0 } }); },
          [] (HostedPlugin& p) { p.flush ({ { 0, 0x7101, 20.0 }, { 0, 0x7104, -30.0 }, { 0, 0x7108, 1.0 }, { 0, 0x7109, 0.0 } }); } },
        { "a switch between its steps truncates",
          [] (HostedPlugin& p) { p.flush ({ { 0, 0x7107, 0.9 } }); },
          [] (HostedPlugin& p) { p.flush ({ { 0, 0x7107, 0.0 } }); } },
        { "events of other types, spaces and sizes",
          [] (HostedPlugin& p) {
              EventList events;
              clap_event_param_value_t e {};
              // The value is the struct's last member and 8 bytes long, so the size given here
              // ends just before it.
              e.header = { sizeof (e) - 8, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 }; // truncated
              // The id and value stay in place for the next two events as well. If any of the
              // three were accepted, 0x7101 would move to 5.0 and the render would differ from the
              // twin's.
              e.param_id = 0x7101;
              e.value = 5.0;
              events.addRaw (&e, sizeof (e));
              e.header = { sizeof (e), 0, 7, CLAP_EVENT_PARAM_VALUE, 0 }; // another space
              events.addRaw (&e, sizeof (e));
              e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 }; // modulation
              events.addRaw (&e, sizeof (e));
              clap_event_note_t note {};
              note.header = { sizeof (note), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0 };
              events.addRaw (&note, sizeof (note));
              p.flush (events);
          },
          {} },
        { "main-thread calls from the audio thread",
          [] (HostedPlugin& p) {
              p.asAudioThread ([&] {
                  double v = 0;
                  EXPECT_FALSE (p.params->get_value (p.plugin, 0x7101, &v));
                  clap_ostream_t out {};
                  // This stream accepts every byte offered, so a failed save can't be blamed on
                  // the writing.
                  out.write = [] (const clap_ostream_t*, const void*, uint64_t size) { return (int64_t) size; };
                  EXPECT_FALSE (p.state->save (p.plugin, &out));
                  EXPECT_FALSE (p.plugin->activate (p.plugin, 44100.0, 1, 512));
                  clap_param_info_t info {};
                  EXPECT_FALSE (p.params->get_info (p.plugin, 0, &info));
                  // A count has no way to report an error, so a refusal reads as zero.
                  EXPECT_EQ (p.params->count (p.plugin), 0u);
                  EXPECT_EQ (p.audioPorts->count (p.plugin, true), 0u);
                  EXPECT_FALSE (p.gui->create (p.plugin, windowApi, false));
                  return 0;
              });
              // flush while active belongs to the audio thread.
              clap_input_events_t none {};
              // Outside asAudioThread and with the plug-in active, both flushes come from the
              // wrong thread. The first list has null function pointers, the second a real event;
              // the twin gets no 5.0, so that event must not arrive.
              p.params->flush (p.plugin, &none, nullptr);
              EventList events { { 0, 0x7101, 5.0 } };
              p.params->flush (p.plugin, events.list(), nullptr);
          },
          {} },
        { "a block longer than announced",
          [] (HostedPlugin& p) {
              auto signal = makeTestSignal (2, 4 * blockSize, 44100.0, 0.5f);
              // 2048 frames in one call must leave the engine where the twin's four calls of 512
              // leave it. The two signals are not compared here; only the render that follows
              // shows a difference.
              EXPECT_EQ (p.process (signal), CLAP_PROCESS_CONTINUE);
          },
          [] (HostedPlugin& p) {
              auto signal = makeTestSignal (2, 4 * blockSize, 44100.0, 0.5f);
              renderInBlocks (p, signal, blockSize);
          } },
        { "deactivate twice, then activate again",
          [] (HostedPlugin& p) {
              p.deactivate();
              // Called directly on the plug-in, as an extra deactivate with nothing active. The
              // twin also goes through one deactivate and activate, so whatever a restart resets
              // is reset in both.
              p.plugin->deactivate (p.plugin);
              EXPECT_TRUE (p.activate (44100.0));
          },
          [] (HostedPlugin& p) {
              p.deactivate();
              EXPECT_TRUE (p.activate (44100.0));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new pair for each case, so nothing left by one case can hide or cause a failure in the
        // next.
        Pair pair;
        if (c.activateFirst)
        {
            ASSERT_TRUE (pair.broken.activate (44100.0));
            ASSERT_TRUE (pair.twin.activate (44100.0));
        }

        c.breakIt (pair.broken);
        // Calling an empty std::function throws, so cases without a corrected call are skipped
        // here.
        if (c.doItRight)
            c.doItRight (pair.twin);

        expectSameRender (pair);
    }
}

TEST (ClapHostileHost, ActivationWithImpossibleValuesIsRefused)
{
    HostedPlugin p;
    for (const double rate : { 0.0, -44100.0, (double) NAN, (double) INFINITY })
        EXPECT_FALSE (p.plugin->activate (p.plugin, rate, 1, 512)) << rate;
    EXPECT_FALSE (p.plugin->activate (p.plugin, 44100.0, 1, 0));
    // One more than the largest 32-bit int: converted to int, this block size would turn negative.
    EXPECT_FALSE (p.plugin->activate (p.plugin, 44100.0, 1, 0x80000000u));
    // A second activate is refused, so success here also shows that none of the calls above left
    // the plug-in active.
    EXPECT_TRUE (p.activate (44100.0));
}

// With CLAP 1.1.1's ports a host cannot choose mono; one that sends a single
// channel anyway gets it processed, and a restart prepares the engine for
// mono, as a VST3 host switching its layout does.
TEST (ClapHostileHost, OneChannelPlaysAndAsksForAMonoRestart)
{
    constexpr int length = 8 * blockSize;
    auto clap = makeTestSignal (1, length, 44100.0, 0.5f);
    auto expected = clap;

    HostedPlugin p;
    ASSERT_TRUE (p.activate (44100.0));
    // Refers to the signal's own memory without copying, so the output lands in the first 512
    // samples of `clap`.
    juce::AudioBuffer<float> first (clap.getArrayOfWritePointers(), 1, 0, blockSize);
    EXPECT_EQ (p.process (first), CLAP_PROCESS_CONTINUE);
    // The block is played at once; the change to mono waits for the host to deactivate and
    // activate again.
    EXPECT_EQ (p.restartRequests, 1);
    p.deactivate();
    ASSERT_TRUE (p.activate (44100.0));
    // The remaining 7 blocks, samples 512 to 4095.
    juce::AudioBuffer<float> rest (clap.getArrayOfWritePointers(), 1, blockSize, length - blockSize);
    renderInBlocks (p, rest, blockSize);
    // Still one: once prepared for mono, the plug-in must not ask again with each one-channel
    // block.
    EXPECT_EQ (p.restartRequests, 1);

    // The bare processor goes the same way: the first block under the stereo layout, then
    // released, switched to mono and prepared again. Starting it in mono would not reproduce the
    // first block or the restart after it.
    auto processor = makeProcessor (2);
    prepare (*processor, 44100.0, blockSize);
    juce::AudioBuffer<float> firstExpected (expected.getArrayOfWritePointers(), 1, 0, blockSize);
    process (*processor, firstExpected);
    processor->releaseResources();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is changed between releaseResources and the next prepare, while the processor
    // isn't set up to play.
    ASSERT_TRUE (processor->setBusesLayout (mono));
    prepare (*processor, 44100.0, blockSize);
    // Starts at the second block, as the first was already processed in place above.
    for (int start = blockSize; start < length; start += blockSize)
    {
        juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 1, start, blockSize);
        process (*processor, piece);
    }

    EXPECT_TRUE (bitIdentical (clap, expected));
}

TEST (ClapHostileHost, RatesNoEngineRunsAtAreRefusedAndChangeNothing)
{
    HostedPlugin p;

    // Far below audio rates the noise generator's prepare would divide by zero.
    for (const auto rate : { 0.0, 100.0, 7999.0, 768001.0, 1e300, (double) INFINITY, std::nan ("") })
    {
        // 7999 lies just below the lowest rate accepted at the end of this test, so the limit is
        // checked from both sides.
        SCOPED_TRACE (rate);
        EXPECT_FALSE (p.plugin->activate (p.plugin, rate, 1, 512));
    }

    // The limit itself is allowed, and the same instance still activates after seven refusals.
    EXPECT_TRUE (p.activate (8000.0));
}
