#include "Lv2TestHost.h"
#include "ProcessorHarness.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

using namespace tarnix::test;
using namespace tarnix::test::lv2;

// The LV2 plug-in's run under the same watch as processBlock: lilv dlopens the
// bundle's binary, so its calls to malloc, locks and waits reach the runtime's
// interceptors like the test's own. The atom ports carry the UI's messages
// and the plug-in's answers meanwhile.
TEST (RealtimeSanitizer, Lv2RunMakesNoUnsafeCall)
{
    Lv2Plugin p (48000.0, 256);
    ASSERT_NE (p.instance, nullptr);
    p.activate();

    // A state with the editor's size in it: the run after its restore tells the UI.
    auto processor = makeProcessor (2);
    processor->storeWindowSize (1200, 800);
    const auto state = save (*processor);

    // The UI's messages, one kind a run: a size, a question, a malformed size, none.
    const auto& atoms = sizeAtoms();
    const std::vector<Atom> messages[] = { { atoms.set (1350, 900) }, { atoms.get() }, { atoms.set (-1, 0), atoms.getAll() }, {} };

    auto input = makeTestSignal (2, 256, 48000.0);
    juce::AudioBuffer<float> output (2, 256);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Ports moved between runs: in range, out of range, NaN, switches flipped.
    using P = KestroParameters::Param;
    const std::vector<std::pair<P, float>> moves[] = {
        {},
        { { P::input, 6.0f }, { P::age, 12.5f }, { P::mono, 1.0f } },
        { { P::output, -40.0f }, { P::hissVolume, 9.0f }, { P::track, 0.0f } },
        { { P::dustVolume, nan }, { P::movement, 7.0f }, { P::clip, 0.0f } },
    };
    const uint32_t blockSizes[] = { 1, 64, 255, 256 };

    int round = 0;
    for (const auto frames : blockSizes)
    {
        for (const auto& changes : moves)
        {
            for (const auto& [param, value] : changes)
                p.control (param) = value;

            // A state restored on the main thread between runs reaches the audio side too.
            if (++round % 5 == 0)
            {
                ASSERT_EQ (p.restoreState (state), LV2_STATE_SUCCESS);
            }

            for (const auto& message : messages[round % 4])
                p.send (message);
            p.offerNotifyRoom();

            __rtsan_realtime_enter();
            lilv_instance_connect_port (p.instance, inputLeft, input.getWritePointer (0));
            lilv_instance_connect_port (p.instance, inputRight, input.getWritePointer (1));
            lilv_instance_connect_port (p.instance, outputLeft, output.getWritePointer (0));
            lilv_instance_connect_port (p.instance, outputRight, output.getWritePointer (1));
            lilv_instance_run (p.instance, frames);
            __rtsan_realtime_exit();
            p.clearControl();
        }
    }
}
