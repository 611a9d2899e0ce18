// stb_impl.cpp - the one translation unit that compiles stb_truetype's code.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
