/*
 * Speaks a table of sentences one at a time through espeak-ng and saves each as a mono 16-bit WAV.
 * The synthesis callback gathers sound and word times into one record per sentence, which the main
 * loop then checks, saves and turns into a printed row. A row is printed only once its WAV is
 * written, and a failed sentence is skipped without ending the run.
 */
#include "EspeakWords.h"

#include <espeak-ng/speak_lib.h>

#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Said {
    std::vector<short> samples;
    std::vector<int> wordStartsMs;
};

// Called repeatedly during one synthesis, so it appends; the record arrives through the pointer
// given to espeak_Synth.
int Collect(short* samples, int count, espeak_EVENT* events)
{
    Said* said = static_cast<Said*>(events->user_data);
    // The call that ends a synthesis brings no samples, but its events still have to be read.
    if (samples && count > 0)
        said->samples.insert(said->samples.end(), samples, samples + count);
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD)
            said->wordStartsMs.push_back(e->audio_position);
    // Zero lets the synthesis go on; one would stop it.
    return 0;
}

bool Save(const std::string& path, const std::vector<short>& samples, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const bool ok = sf_writef_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return ok;
}

} // namespace

int SayWithEspeak(const char* sentences, const char* folder)
{
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0 || espeak_SetVoiceByName("ru") != EE_OK) {
        std::fprintf(stderr, "horalia-voicecut: espeak-ng has no Russian voice\n");
        return 1;
    }
    espeak_SetSynthCallback(Collect);
    std::ifstream table(sentences);
    std::string line;
    int failed = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, sentence;
        if (!std::getline(fields, id, '\t') || !std::getline(fields, sentence, '\t'))
            continue;
        Said said;
        // The size counts the closing zero byte.
        espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &said);
        espeak_Synchronize();
        if (said.wordStartsMs.empty() || said.samples.empty()) {
            std::fprintf(stderr, "horalia-voicecut: %s: espeak-ng said nothing\n", id.c_str());
            ++failed;
            continue;
        }
        if (!Save(std::string(folder) + "/" + id + ".wav", said.samples, rate)) {
            std::fprintf(stderr, "horalia-voicecut: cannot write %s.wav\n", id.c_str());
            ++failed;
            continue;
        }
        std::printf("%s\t%zu", id.c_str(), said.wordStartsMs.size());
        for (size_t w = 0; w < said.wordStartsMs.size(); ++w) {
            // With words at 0 and 450 ms and 22050 samples at 22050 Hz, the rows read 0.0000 to
            // 0.4500 and 0.4500 to 1.0000.
            const double end = w + 1 < said.wordStartsMs.size() ? said.wordStartsMs[w + 1] / 1000.0
                                                                : double(said.samples.size()) / rate;
            std::printf("\t%.4f\t%.4f", said.wordStartsMs[w] / 1000.0, end);
        }
        std::printf("\n");
    }
    espeak_Terminate();
    return failed ? 1 : 0;
}
