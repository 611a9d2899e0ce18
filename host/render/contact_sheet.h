/* contact_sheet.h - lays gauge snapshots out on one picture: each scaled to a
 * common height, in rows on a dark background, its name under it. */
#ifndef GAUGE_HOST_CONTACT_SHEET_H
#define GAUGE_HOST_CONTACT_SHEET_H

#include <string>
#include <vector>

#include "image.h"

struct SheetEntry {
  Image image;
  std::string caption;
};

/* Height every snapshot is scaled to, and the width a row wraps at: at
 * least kSheetRowWidth, more (up to kSheetMaxRowWidth) when two of the
 * widest pictures need it. A single wider picture gets a row of its own. */
const int kSheetImageHeight = 240;
const int kSheetRowWidth = 1600;
const int kSheetMaxRowWidth = 2400;

/* False, with the reason, when there is nothing to lay out, an image is
 * malformed, or the caption font cannot be loaded. */
bool BuildContactSheet(const std::vector<SheetEntry> &entries, Image *out, std::string *error);

/* Reads a PNG as RGBA; anything else, or a broken file, gives false. */
bool ReadPng(const std::string &path, Image *out, std::string *error);

/* Reads `inputs`, captions each with its file name and writes the sheet to
 * `output` as PNG. Pictures with the same pixels are shown once, captioned
 * "a.png = b.png". */
bool MakeContactSheet(const std::vector<std::string> &inputs, const std::string &output, std::string *error);

#endif
