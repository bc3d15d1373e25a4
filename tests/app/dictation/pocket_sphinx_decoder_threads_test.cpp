// Decoders made, used and freed on several threads at once, as a call transcript loads one
// per side at the same moment while dictation may hold another. Also run under helgrind
// (app_dictation_sphinx_threads_helgrind), which reports any unordered access to the
// library's process-wide state whether or not the threads happened to collide.
#include "app/dictation/pocket_sphinx_decoder.h"
#include "platform/permissions/pocket_sphinx_model_probe.h"

#include <sphinxbase/err.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace orbly {
namespace {

std::optional<QString> model() { return platform::pocketSphinxEnglishModel({QStringLiteral("/usr/share")}); }

// The library's one log stream belongs to the process: a decoder that opened a log file of
// its own swapped that stream under another thread's decoder, which was writing to the
// stream closed beneath it. No decoder opens one: the library writes to no stream at all.
TEST(PocketSphinxDecoderThreads, DecodersOpenNoLogStreamOfTheirOwn) {
    const auto folder = model();
    ASSERT_TRUE(folder) << "pocketsphinx-en-us is not installed";
    for (int round = 0; round < 2; ++round) {
        auto decoder = PocketSphinxDecoder::load(*folder);
        ASSERT_TRUE(decoder) << decoder.error().toStdString();
        EXPECT_EQ(err_get_logfp(), nullptr) << "round " << round;
    }
}

TEST(PocketSphinxDecoderThreads, ManyDecodersAtOnceLoadAndDecode) {
    const auto folder = model();
    ASSERT_TRUE(folder) << "pocketsphinx-en-us is not installed";
    const int threads = std::getenv("ORBLY_SPHINX_THREADS") ? std::atoi(std::getenv("ORBLY_SPHINX_THREADS")) : 4;
    const int rounds = std::getenv("ORBLY_SPHINX_ROUNDS") ? std::atoi(std::getenv("ORBLY_SPHINX_ROUNDS")) : 3;
    std::atomic<int> loaded{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::minstd_rand noise(static_cast<unsigned>(t + 1));
            std::vector<std::int16_t> samples(1600);
            for (int round = 0; round < rounds; ++round) {
                auto decoder = PocketSphinxDecoder::load(*folder);
                if (!decoder) {
                    ++failed;
                    continue;
                }
                ++loaded;
                // Decoding logs too: an utterance of quiet noise, begun and ended.
                (*decoder)->startStream();
                (*decoder)->startUtterance();
                for (int block = 0; block < 10; ++block) {
                    for (auto& sample : samples) {
                        sample = static_cast<std::int16_t>(static_cast<int>(noise() % 200) - 100);
                    }
                    if ((*decoder)->process(samples) < 0) {
                        ++failed;
                    }
                }
                if ((*decoder)->endUtterance() < 0) {
                    ++failed;
                }
                (void)(*decoder)->words();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(loaded.load(), threads * rounds);
}

}  // namespace
}  // namespace orbly
