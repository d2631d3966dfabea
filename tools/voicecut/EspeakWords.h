#pragma once

// Says each sentence of render.sh's table with espeak-ng and tells where its
// words lie, from espeak-ng's word events (its command line tells no times).
// sentences holds ID<tab>TEXT lines; writes folder/ID.wav and prints
// ID<tab>WORDS then START<tab>END (seconds) for each word: from its start to
// the start of the next word, or the end of the sentence. Returns the exit status.
int SayWithEspeak(const char* sentences, const char* folder);
