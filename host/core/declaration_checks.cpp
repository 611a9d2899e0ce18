/* declaration_checks.cpp - what the host checks of a gauge's declaration
 * before it runs: the header, the element tree and the mouse list. */
#include <string>

#include "element_state.h"
#include "hosted_gauge.h"

// Each failed check is reported, and checking goes on wherever it can. Only a missing root ends
// the check early, because everything after it depends on root_. The element list must hold
// exactly one root followed by a null.
void HostedGauge::CheckDeclaration() {
  GaugeHeader *h = header_;
  if (h->version != kHeaderVersion) Violation("GaugeHeader: version is not 610");
  if (!h->name) Violation("GaugeHeader: no name");
  if (!h->query || !h->install || !h->initialize || !h->update || !h->generate || !h->draw || !h->kill)
    Violation("GaugeHeader: a routine is missing");
  if (!h->elements || !h->elements[0]) {
    Violation("GaugeHeader: the element list has no root");
    return;
  }
  if (h->elements[1] != nullptr) Violation("GaugeHeader: the element list names more than one root");
  root_ = h->elements[0];
  if (root_->kind != kStaticImageKind) Violation("root element is not a static image");
  // Cleared so that a second check rebuilds the list from scratch rather than appending to an
  // earlier walk.
  elements_.clear();
  WalkElements(root_, 0);
}

// Records e in elements_ in depth-first pre-order, root first, so an element's index in messages
// is its position in that list. The root has depth 0, so kMaxTreeDepth + 1 levels are accepted.
void HostedGauge::WalkElements(GaugeElement *e, int depth) {
  size_t index = elements_.size();
  std::string where = "element " + std::to_string(index);
  // A too-deep element is neither recorded nor walked, which also bounds the recursion when a
  // child list leads back up the tree.
  if (depth > kMaxTreeDepth) {
    Violation(where + ": element tree deeper than " + std::to_string(kMaxTreeDepth));
    return;
  }
  elements_.push_back(e);
  switch (e->kind) {
    case kStaticImageKind:
    case kIconKind: break;
    case kNeedleKind: {
      auto *n = reinterpret_cast<NeedleElement *>(e);
      if (!n->scale || n->scaleCount < 1 || n->scaleCount > kMaxListEntries)
        Violation(where + ": needle without a usable scale table");
      if (!n->callback) Violation(where + ": needle without a value callback");
      break;
    }
    case kStringKind: {
      auto *s = reinterpret_cast<StringElement *>(e);
      if (s->textLength < 1 || s->textLength > 255) Violation(where + ": string text length out of range");
      if (!s->callback) Violation(where + ": string without a string callback");
      if (s->head.bitmapId != -1) Violation(where + ": string names a bitmap");
      if (s->highlights) {
        int i = 0;
        while (i < kMaxListEntries && s->highlights[i].selector != 0) ++i;
        // Reaching the cap without a zero selector means the list has no terminator within
        // kMaxListEntries entries.
        if (i == kMaxListEntries) Violation(where + ": highlight list not terminated");
      }
      break;
    }
    // An element of unknown kind stays in elements_, but its header pointer, failure list and
    // children go unchecked.
    default: Violation(where + ": unknown element kind " + std::to_string(e->kind)); return;
  }
  if (e->header != header_) Violation(where + ": does not point to the gauge header");
  if (e->failures) {
    int i = 0;
    while (i < kMaxListEntries && e->failures[i].key != 0) ++i;
    if (i == kMaxListEntries) Violation(where + ": failure list not terminated");
  }
  if (e->children) {
    int i = 0;
    // The walk stops at the first null child or at the cap, and each child is checked one level
    // deeper.
    for (; i < kMaxListEntries && e->children[i]; ++i) WalkElements(e->children[i], depth + 1);
    if (i == kMaxListEntries) Violation(where + ": child list not terminated");
  }
}

// Expects one parent entry, then any number of child entries, then an end-of-parent entry, then an
// end-of-list entry. Returns false when the list cannot be installed; a first entry of the wrong
// kind is reported but does not stop the check by itself.
bool HostedGauge::CheckMouseList(const MouseRect *list) {
  if (!list) {
    Violation("MouseInstall: no mouse list");
    return false;
  }
  if (list[0].kind != kMouseParent) Violation("mouse list: the first entry is not a parent");
  // A list may end anywhere: nothing past its end-of-list entry is read.
  if (list[0].kind == kMouseEndOfList) {
    Violation("mouse list: ends at its first entry");
    return false;
  }
  int i = 1;
  while (i < kMaxListEntries && list[i].kind == kMouseChild) ++i;
  if (i >= kMaxListEntries || list[i].kind != kMouseEndOfParent) {
    Violation("mouse list: children not closed by an end-of-parent entry");
    return false;
  }
  if (list[i + 1].kind != kMouseEndOfList) {
    Violation("mouse list: not ended by an end-of-list entry after its one parent");
    return false;
  }
  return true;
}
