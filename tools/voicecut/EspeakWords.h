#pragma once

// Says each sentence of render.sh's carriers table with espeak-ng and tells
// where its own words lie, from espeak-ng's word events (its command line
// tells no times). carriers holds NAME<tab>SENTENCE<tab>FIRST<tab>COUNT
// lines; writes folder/NAME.wav and prints NAME<tab>START<tab>END (seconds):
// from the start of word FIRST to the start of the word after the last own
// one, or the end of the sentence. Returns the exit status.
int SayWithEspeak(const char* carriers, const char* folder);
