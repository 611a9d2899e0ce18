/* background_file.h - a panel window's background, a .bmp file in the
 * panel's folder. The simulator draws only an 8-bit uncompressed one; a
 * preview still draws the others a paint program writes uncompressed (24
 * and 32 bits a pixel), with a warning, so that a designer sees the panel
 * before converting it. Such a picture is made 8-bit here: exactly when it
 * has at most 256 colours, else each colour the nearest of a 6 x 7 x 6 cube.
 */
#ifndef GAUGE_HOST_BACKGROUND_FILE_H
#define GAUGE_HOST_BACKGROUND_FILE_H

#include <string>

#include "bitmap.h"

/* Reads the .bmp at `path`. False, with *error saying what is wrong (naming
 * the file), when it cannot be drawn at all; true with *warning set when it
 * is drawn here but the simulator would not take it, naming its depth and
 * compression. */
bool ReadBackground(const std::string &path, Bitmap *out, std::string *error, std::string *warning);

#endif
