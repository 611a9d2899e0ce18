/* gauge_info.cpp - reads a gauge's reference from the gauge itself: one run
 * to see what it declares and reads, then one throwaway run for each area
 * to see what a click on it does. */
#include "gauge_info.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "hosted_gauge.h"
#include "module_library.h"
#include "modules_folder.h"
#include "panel.h"
#include "text_file.h"

namespace {

/* Ticks a gauge runs before it is looked at, and after a click: an engine-3
 * switch acts on a press at its next update, and the light it writes shows
 * then too. */
const int kSettleTicks = 3;

const char *KindName(int32_t kind) {
  switch (kind) {
    case kStaticImageKind: return "static image";
    case kNeedleKind: return "needle";
    case kStringKind: return "string";
    case kIconKind: return "icon";
    default: return "unknown";
  }
}

void AddToken(std::vector<int32_t> *tokens, int32_t token) {
  if (token != 0 && std::find(tokens->begin(), tokens->end(), token) == tokens->end()) tokens->push_back(token);
}

void AddProblems(const HostedGauge &host, std::vector<std::string> *problems) {
  for (const std::string &p : host.violations())
    if (std::find(problems->begin(), problems->end(), p) == problems->end()) problems->push_back(p);
}

/* What the gauge did that another gauge or the simulator sees, as effects. */
std::vector<InfoEffect> Effects(const HostedGauge &host) {
  std::vector<InfoEffect> effects;
  for (const TraceEvent &e : host.panel().trace()) {
    InfoEffect effect;
    if (e.kind == "key")
      effect.kind = InfoEffect::kKey;
    else if (e.kind == "window")
      effect.kind = InfoEffect::kWindow;
    else if (e.kind == "named")
      effect.kind = InfoEffect::kNamed;
    else
      continue;
    effect.name = effect.kind == InfoEffect::kNamed ? e.name : "";
    effect.id = effect.kind == InfoEffect::kNamed ? 0 : e.id;
    effect.value = static_cast<int64_t>(e.value);
    effects.push_back(effect);
  }
  return effects;
}

bool SameEffect(const InfoEffect &a, const InfoEffect &b) {
  return a.kind == b.kind && a.name == b.name && a.id == b.id && a.value == b.value;
}

bool Contains(const std::vector<InfoEffect> &list, const InfoEffect &effect) {
  return std::any_of(list.begin(), list.end(), [&](const InfoEffect &e) { return SameEffect(e, effect); });
}

/* Loads and starts the gauge in a panel of its own with the model off,
 * powered: every name it binds a partner's at 1, and every name it
 * registers at 1 too, as the partner that powers an engine-3 switch would
 * write it. */
bool StartGauge(HostedGauge &host, const std::string &loadable, const std::vector<std::string> &partners) {
  host.panel().SetModelEnabled(false);
  for (const std::string &name : partners) host.panel().RegisterPartnerVar(name, 1);
  if (!host.Load(loadable)) return false;
  host.Start();
  if (host.phase() != GaugePhase::kInitialized) return false;
  for (const std::string &name : host.OwnNamedVars()) host.panel().SetNamed(name, 1);
  host.Step(kSettleTicks);
  return true;
}

/* What a click at the centre of `area` adds to what the gauge does anyway
 * over the same ticks. */
void FindEffects(const std::string &loadable, const std::vector<std::string> &partners, GaugeInfo *info,
                 InfoArea *area) {
  HostedGauge host;
  if (StartGauge(host, loadable, partners)) {
    AddProblems(host, &info->problems);
    host.panel().ClearLog();
    host.Step(kSettleTicks);
    std::vector<InfoEffect> anyway = Effects(host);
    AddProblems(host, &info->problems);
    host.panel().ClearLog();
    const std::vector<std::string> before = host.Texts();
    host.Click(area->x + area->width / 2, area->y + area->height / 2, area->eventFlags);
    host.Step(kSettleTicks);
    for (const InfoEffect &effect : Effects(host))
      if (!Contains(anyway, effect) && !Contains(area->effects, effect)) area->effects.push_back(effect);
    const std::vector<std::string> after = host.Texts();
    for (size_t n = 0; n < after.size() && n < before.size(); ++n)
      if (after[n] != before[n]) area->effects.push_back({InfoEffect::kText, after[n], static_cast<int64_t>(n), 0});
    for (int32_t token : host.tokensRead()) AddToken(&info->tokens, token);
  }
  AddProblems(host, &info->problems);
  host.Unload();
  AddProblems(host, &info->problems);
}

/* The first run: what the gauge declares, reads, registers and binds, and
 * what its texts show after its first ticks, unpowered. */
bool ReadDeclaration(const std::string &path, GaugeInfo *info, std::string *error);

}  // namespace

bool ReadGaugeInfo(const std::string &path, GaugeInfo *info, std::string *error) {
  namespace fs = std::filesystem;
  *info = GaugeInfo();
  std::error_code ec;
  const std::string why = WhyUnreadable(path);
  if (!why.empty()) {
    *error = path + ": no module file there (it " + why + ")";
    return false;
  }
  info->file = fs::path(path).filename().string();
  *error = NotAModuleFile(path);
  if (error->empty()) *error = WhyCannotRun(path);
  if (!error->empty()) return false;

  // One panel is active at a time: the first run's ends before the clicks'.
  if (!ReadDeclaration(path, info, error)) return false;
  std::vector<std::string> partners;
  for (const std::string &name : info->bound)
    if (std::find(info->registered.begin(), info->registered.end(), name) == info->registered.end())
      partners.push_back(name);
  for (InfoArea &area : info->areas) FindEffects(path, partners, info, &area);
  std::sort(info->tokens.begin(), info->tokens.end());
  std::sort(info->registered.begin(), info->registered.end());
  return true;
}

namespace {

bool ReadDeclaration(const std::string &path, GaugeInfo *info, std::string *error) {
  HostedGauge host;
  host.panel().SetModelEnabled(false);
  if (!host.Load(path)) {
    std::vector<std::string> why = host.violations();
    *error = path + ": not a gauge module this host can load" + (why.empty() ? "" : ": " + why.front());
    return false;
  }
  // The hidden bits as declared: the gauge may change them once it runs.
  std::map<const GaugeElement *, int> depth;
  for (GaugeElement *e : host.elements()) {
    InfoElement element{KindName(e->kind), depth[e], e->x, e->y, e->bitmapId, 0, 0, (e->imageFlags & kHiddenBit) != 0};
    info->elements.push_back(element);
    if (e->children)
      for (GaugeElement **child = e->children; *child; ++child) depth[*child] = depth[e] + 1;
  }
  host.Start();
  if (host.phase() != GaugePhase::kInitialized) {
    std::vector<std::string> why = host.violations();
    *error = path + ": the gauge would not start" + (why.empty() ? "" : ": " + why.front());
    host.Unload();
    return false;
  }
  // What it binds as it starts, once: a partner listed later is never found.
  info->boundAtStart.assign(host.namedBindRequests().begin(), host.namedBindRequests().end());
  host.Step(kSettleTicks);

  if (const char *name = host.header()->name) info->gauge = name;
  if (const Bitmap *root = host.BitmapOf(host.root())) {
    info->width = root->width;
    info->height = root->height;
  }
  const std::vector<GaugeElement *> &elements = host.elements();
  for (size_t i = 0; i < elements.size() && i < info->elements.size(); ++i) {
    const GaugeElement *e = elements[i];
    if (e->kind == kStringKind) {
      const auto *s = reinterpret_cast<const StringElement *>(e);
      info->elements[i].width = s->boxWidth;
      info->elements[i].height = s->boxHeight;
    } else if (const Bitmap *bitmap = host.BitmapOf(e)) {
      info->elements[i].width = bitmap->width;
      info->elements[i].height = bitmap->height;
    }
    if (e->kind == kNeedleKind) AddToken(&info->tokens, reinterpret_cast<const NeedleElement *>(e)->source.token);
    if (e->kind == kIconKind) AddToken(&info->tokens, reinterpret_cast<const IconElement *>(e)->source.token);
  }
  std::vector<StringElement *> strings = host.Strings();
  for (size_t n = 0; n < strings.size(); ++n) {
    const StringElement *s = strings[n];
    InfoText text{s->head.x, s->head.y, s->boxWidth, s->boxHeight, s->textLength, {}, host.Text(n)};
    for (const ModuleVar &source : s->sources) {
      AddToken(&text.tokens, source.token);
      AddToken(&info->tokens, source.token);
    }
    info->texts.push_back(text);
  }
  for (const ModuleVar *var : host.boundTokenVars()) AddToken(&info->tokens, var->token);
  for (int32_t token : host.tokensRead()) AddToken(&info->tokens, token);
  for (const MouseRect *child : host.MouseChildren())
    info->areas.push_back({child->x, child->y, child->width, child->height, child->cursor, child->eventFlags, {}});
  info->registered = host.OwnNamedVars();
  info->bound.assign(host.namedBindRequests().begin(), host.namedBindRequests().end());
  AddProblems(host, &info->problems);
  host.Unload();
  AddProblems(host, &info->problems);
  return true;
}

}  // namespace
