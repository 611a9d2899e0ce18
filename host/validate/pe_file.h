/* pe_file.h - a module file on disk read by the module file reader
 * (pe_image.h), with the host's words for a path that is no file. */
#ifndef GAUGE_HOST_VALIDATE_PE_FILE_H
#define GAUGE_HOST_VALIDATE_PE_FILE_H

#include <string>

#include "pe_image.h"

/* Reads the file in pieces, never whole, collecting its defects; a file
 * larger than kPeMaxFileBytes is refused before anything else is read. */
bool ReadPeFile(const std::string &path, PeImage *out, std::string *error);

#endif
