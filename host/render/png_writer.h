/* png_writer.h - writes a rendered image as a PNG file. */
#ifndef GAUGE_HOST_PNG_WRITER_H
#define GAUGE_HOST_PNG_WRITER_H

#include <string>

#include "image.h"

/* False, with the reason in `error`, when the image is empty or malformed or
 * the file cannot be written. */
bool WritePng(const Image &image, const std::string &path, std::string *error);

#endif
