#include "ClapTestHost.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

using namespace tarnix::test;
using namespace tarnix::test::clap;

// The CLAP plug-in's process entry under the same watch as processBlock: the
// module is dlopened, so its calls to malloc, locks and waits reach the
// runtime's interceptors like the test's own.
TEST (RealtimeSanitizer, ClapProcessMakesNoUnsafeCall)
{
    HostedPlugin p;
    ASSERT_TRUE (p.activate (48000.0, 256));

    auto signal = makeTestSignal (2, 4096, 48000.0);
    float* channels[2] { signal.getWritePointer (0), signal.getWritePointer (1) };
    clap_audio_buffer_t audio {};
    audio.data32 = channels;
    audio.channel_count = 2;

    // Events inside blocks, out of order, past the end, unknown and NaN, and
    // blocks longer than announced: every path through process.
    const EventList events[] = {
        {},
        { { 0, 0x7101, 6.0 }, { 17, 0x7103, 12.5 }, { 100, 0x7108, 1.0 } },
        { { 300, 0x7102, -4.0 }, { 2, 0x7104, 9.0 }, { 5000, 0x7107, 0.0 } },
        { { 1, 0x9999, 1.0 }, { 3, 0x7105, std::nan ("") }, { 4, 0x7109, 0.0 } },
    };
    const uint32_t blockSizes[] = { 1, 64, 255, 256, 1000, 4096 };

    int round = 0;
    for (const auto frames : blockSizes)
    {
        for (const auto& list : events)
        {
            clap_process_t process {};
            process.steady_time = -1;
            process.frames_count = frames;
            process.audio_inputs = &audio;
            process.audio_outputs = &audio;
            process.audio_inputs_count = 1;
            process.audio_outputs_count = 1;
            process.in_events = list.list();

            // A state loaded on the main thread between blocks reaches the audio side too.
            if (++round % 5 == 0)
            {
                const auto state = p.save();
                ASSERT_TRUE (p.load (state.getData(), state.getSize()));
            }

            __rtsan_realtime_enter();
            const auto status = p.processRaw (&process);
            p.asAudioThread ([&] { return p.plugin->reset (p.plugin), 0; });
            __rtsan_realtime_exit();
            EXPECT_EQ (status, CLAP_PROCESS_CONTINUE);
        }
    }
}
