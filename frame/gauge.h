/* gauge.h - the records a gauge module exports and declares, and the forms of
 * the functions that cross between a module and the panel host.
 *
 * This header is the contract between a module and its host. The host reads
 * and writes these records in place, so in the 32-bit Windows build their byte
 * layout is binding: 32-bit words and pointers, records packed on 4-byte
 * boundaries (a double may start at an offset that is not a multiple of 8),
 * and the byte offsets written beside each field, which static_assert proves
 * below. A 64-bit native build keeps the same records, fields and field order;
 * only pointer-sized fields grow.
 *
 * Ownership: a field marked [host] is 0 in every declaration and no module code
 * reads or writes it; the host keeps its own data there. Every other field is
 * the module's declaration: initialised static data that the host only reads
 * (the hidden bit of the image flags and a string's highlight list are the
 * only fields a module changes at run time).
 *
 * Threading: the host calls every routine, callback and handler on its own
 * thread, one call at a time. Modules start no thread and take no lock.
 */
#ifndef GAUGE_FRAME_GAUGE_H
#define GAUGE_FRAME_GAUGE_H

#include <stddef.h>
#include <stdint.h>

/* Every function that crosses the module boundary uses the 32-bit Windows API
 * convention: 32-bit stack words (a double takes two), the callee pops them. */
#if defined(_WIN32) && defined(__i386__)
#define GAUGE_CALL __stdcall
#else
#define GAUGE_CALL
#endif

/* Marks the two exported records. Windows modules export through their .def
 * file; native ones hide every other symbol. */
#ifdef _WIN32
#define GAUGE_EXPORT
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && defined(__i386__)
#define GAUGE_LAYOUT_32 1
#else
#define GAUGE_LAYOUT_32 0
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's layout packs records on 4-byte boundaries. A native 64-bit
 * build keeps natural alignment: it keeps the fields and their order, and its
 * pointers stay aligned. */
#ifdef _WIN32
#pragma pack(push, 4)
#endif

struct GaugeHeader;
struct GaugeElement;
struct ModuleVar;

/* ---- Function forms ---------------------------------------------------- */

/* A gauge routine. The host calls them in the order query, install,
 * initialize, then update / generate / draw while the gauge is shown, and kill
 * at the end. */
typedef void(GAUGE_CALL *GaugeRoutine)(void);
/* install: the argument is the resource module, the handle the host loads the
 * element bitmaps from (the module's instance handle). */
typedef void(GAUGE_CALL *GaugeInstallRoutine)(void *resourceModule);
/* generate: the host's word is passed on to ElementsGenerate unchanged. */
typedef void(GAUGE_CALL *GaugeGenerateRoutine)(uint32_t word);

/* Value callback of a needle, an icon, or one source variable of a string.
 * Called while the host evaluates the element; `var` is the element's own
 * ModuleVar and its value field is current. For a needle the result is placed
 * on the scale table; for an icon it selects the state; for a string's source
 * variable it is the value the string's logic keeps. */
typedef double(GAUGE_CALL *ValueCallback)(struct ModuleVar *var);

/* String callback. Called after the element's source-variable callbacks, with
 * the current value of its first source variable. The host has set the
 * element's text buffer (at least text length + 1 bytes); the callback writes
 * a zero-terminated text there and never more. */
typedef double(GAUGE_CALL *StringCallback)(double value);

/* Mouse handler. Called when an event named by a child rectangle's event
 * flags happens in its box, between MouseRegister and MouseUnregister. The two
 * words are the host's; no handler of ours reads them. */
typedef int32_t(GAUGE_CALL *MouseHandler)(int32_t hostWord1, int32_t hostWord2);

/* Module init and deinit: once after load, once before unload. */
typedef void(GAUGE_CALL *ModuleHook)(void);

/* ---- ModuleVar (28 bytes) ---------------------------------------------- */

/* The binding of one host variable, by token number or by name. Either part
 * of an element (its source variable, kept current by the host during
 * update) or a standalone record of a gauge, read with ReadVar or bound to a
 * named variable with BindNamedVar. */
typedef struct ModuleVar {
  int32_t token;    /* 0  host variable number; 0 when it names none */
  void *storage;    /* 4  after BindNamedVar: the named 32-bit storage, or
                             null when nobody registered the name; else [host] */
  int32_t hostWord; /* 8  [host] */
  union {           /* 12 the current value. Tokens the host keeps as a
                             32-bit word (the radio's 16, 18, 27) have that
                             word in the first four bytes. */
    double value;
    uint32_t word;
  } v;
  int32_t hostData[2]; /* 20 [host] */
} ModuleVar;

/* ---- FailureRecord (12 bytes) ------------------------------------------ */

/* A failure list ends with the first record whose key is 0. Keys and actions
 * are the host's codes. */
typedef struct FailureRecord {
  int32_t key;    /* 0 */
  int32_t action; /* 4 */
  int32_t zero;   /* 8 0 in every record */
} FailureRecord;

/* ---- Elements ---------------------------------------------------------- */

enum ElementKind { kStaticImageKind = 0, kNeedleKind = 1, kStringKind = 2, kIconKind = 4 };

/* Image flags: 0x1, 0x2, 0x4 are drawing options of the host. While the
 * hidden bit is set the host does not show the element. */
#define kHiddenBit 0x40000000u

/* The head of every element (offsets 0..59). The kind tells which record
 * follows it; element lists hold pointers to heads. */
typedef struct GaugeElement {
  int32_t kind;                   /* 0  ElementKind */
  int32_t bitmapId;               /* 4  resource id; -1 for a string */
  int32_t x, y;                   /* 8  position in the gauge's coordinates:
                                        a needle's pivot, a string's box */
  int32_t previousX, previousY;   /* 16 [host] */
  int32_t offsetX, offsetY;       /* 24 a needle's pivot in its bitmap */
  struct GaugeHeader *header;     /* 32 the gauge's header */
  struct GaugeElement *previous;  /* 36 [host] */
  struct GaugeElement **children; /* 40 null-terminated list, or null */
  const FailureRecord *failures;  /* 44 failure list, or null */
  uint32_t imageFlags;            /* 48 drawing options and kHiddenBit */
  uint32_t specialFlags;          /* 52 0 */
  int32_t reserved;               /* 56 0 */
} GaugeElement;

/* The size of a loaded image, at byte 4 of the host's image record. */
typedef struct ImageSize {
  int32_t width, height;
} ImageSize;

/* Static image (80 bytes): a bitmap drawn as it is. */
typedef struct StaticImageElement {
  GaugeElement head;    /* 0 */
  void *image;          /* 60 [host] the host image record; its byte 4 holds
                              the image's ImageSize */
  int32_t hostWords[4]; /* 64 [host] */
} StaticImageElement;

/* Icon (132 bytes): a bitmap whose state the value callback selects. */
typedef struct IconElement {
  GaugeElement head;      /* 0 */
  ModuleVar source;       /* 60 */
  ValueCallback callback; /* 88 or null */
  int32_t zero1[5];       /* 92 */
  int32_t stateCount;     /* 112 */
  int32_t zero2[4];       /* 116 */
} IconElement;

/* One scale point of a needle (24 bytes). */
typedef struct NonlinearityPoint {
  int32_t x, y;  /* 0  in the coordinates of the element positions */
  double value;  /* 8  the value shown when the needle points here */
  double unused; /* 16 0, never read or written by a module */
} NonlinearityPoint;

/* Needle (224 bytes): a bitmap drawn pointing along +x, turned about its
 * pivot so that it points at the scale point for the callback's value. */
typedef struct NeedleElement {
  GaugeElement head;              /* 0 */
  ModuleVar source;               /* 60 */
  ValueCallback callback;         /* 88 */
  int32_t zero1[3];               /* 92 */
  int32_t axisX, axisY;           /* 104 a bitmap point on the pivot's row,
                                          toward the tip */
  const NonlinearityPoint *scale; /* 112 */
  int32_t scaleCount;             /* 116 */
  int32_t motion;                 /* 120 */
  int32_t hostWords[25];          /* 124 [host] */
} NeedleElement;

/* One highlight-list entry; a list ends with (0, -1, -1). */
typedef struct HighlightEntry {
  int32_t selector;
  int32_t first, last; /* character indexes from 0 */
} HighlightEntry;

/* String (312 bytes): a text the string callback writes into the host's
 * buffer, drawn in a box. */
typedef struct StringElement {
  GaugeElement head;                /* 0 */
  ModuleVar sources[3];             /* 60 one with token 0 is unused */
  double savedValues[3];            /* 144 [host] */
  ValueCallback sourceCallbacks[3]; /* 168 or null */
  StringCallback callback;          /* 180 */
  char *text;                       /* 184 [host] the text buffer */
  int32_t zero1;                    /* 188 */
  int32_t boxWidth, boxHeight;      /* 192 */
  int32_t zero2[2];                 /* 200 */
  uint32_t textColour;              /* 208 0x00BBGGRR */
  uint32_t backgroundColour;        /* 212 0x00BBGGRR */
  uint32_t highlightColour;         /* 216 0x00BBGGRR */
  int32_t zero3[7];                 /* 220 */
  char fontFace[32];                /* 248 zero-filled */
  int32_t fontWeight;               /* 280 */
  int32_t charset;                  /* 284 */
  uint32_t formatFlags;             /* 288 Windows DrawText flags */
  int32_t textLength;               /* 292 characters */
  int32_t zero4;                    /* 296 */
  const HighlightEntry *highlights; /* 300 or null */
  int32_t zero5[2];                 /* 304 */
} StringElement;

/* ---- Mouse rectangles (44 bytes each) ---------------------------------- */

enum MouseRectKind { kMouseEndOfList = 0, kMouseParent = 1, kMouseChild = 2, kMouseEndOfParent = 3 };

/* A list is: one parent (box 0,0,0,0 = the whole gauge), its children in
 * order, one end-of-parent entry, one end-of-list entry. */
typedef struct MouseRect {
  int32_t kind;          /* 0  MouseRectKind */
  int32_t x, y;          /* 4  box in the gauge's coordinates */
  int32_t width, height; /* 12 */
  int32_t cursor;        /* 20 pointer id over the box; -1 none */
  int32_t helpId;        /* 24 the parent's help text id */
  uint32_t eventFlags;   /* 28 events that call the handler */
  int32_t eventId;       /* 32 0 */
  MouseHandler handler;  /* 36 or null */
  int32_t handlerData;   /* 40 0 */
} MouseRect;

/* ---- GaugeHeader (88 bytes) -------------------------------------------- */

typedef struct GaugeHeader {
  int32_t version;               /* 0  610 */
  const char *name;              /* 4  */
  GaugeElement **elements;       /* 8  the root, then null */
  GaugeRoutine query;            /* 12 */
  GaugeInstallRoutine install;   /* 16 */
  GaugeRoutine initialize;       /* 20 */
  GaugeRoutine update;           /* 24 */
  GaugeGenerateRoutine generate; /* 28 */
  GaugeRoutine draw;             /* 32 */
  GaugeRoutine kill;             /* 36 */
  int32_t reserved;              /* 40 0 */
  int32_t defaultSize;           /* 44 */
  int32_t hostWords[10];         /* 48 [host] */
} GaugeHeader;

/* ---- Exported records -------------------------------------------------- */

/* Linkage (32 bytes with one gauge). */
typedef struct GaugeLinkage {
  int32_t moduleId;       /* 0  0x13 */
  ModuleHook init;        /* 4  */
  ModuleHook deinit;      /* 8  */
  uint32_t flags;         /* 12 0 */
  int32_t priority;       /* 16 0 */
  int32_t version;        /* 20 0 */
  GaugeHeader *gauges[2]; /* 24 the one gauge, then null */
} GaugeLinkage;

/* One ImportTable entry: (id, pointer). */
typedef struct ImportEntry {
  int32_t id;
  void *table;
} ImportEntry;

/* ImportTable (16 bytes): the panel-services entry, then (0, 0). The host
 * writes its PanelServices address into entries[0].table at load, before it
 * calls any gauge routine; module code reads it afresh at every call. */
typedef struct GaugeImportTable {
  ImportEntry entries[2];
} GaugeImportTable;

#define kModuleId 0x13
#define kHeaderVersion 610
#define kPanelServicesId 0x0F
/* The exported records' sizes in the 32-bit modules the simulator loads
 * (pointers of 4 bytes); a module file checker reads them from any host. */
#define kLinkageBytes32 32
#define kImportTableBytes32 16

#ifdef _WIN32
#pragma pack(pop)
#endif

/* ---- The 32-bit layout, named ----------------------------------------- */

/* Each field's byte offset and each record's size in the 32-bit modules the
 * simulator loads, written once: a host built for another layout reads a
 * 32-bit module's records by these names (GAUGE_AT32(StringElement, text),
 * GAUGE_BYTES32(ModuleVar)), and the 32-bit build proves every one against
 * the records above. */
#define GAUGE_FIELDS_32(X)                \
  X(ModuleVar, token, 0)                  \
  X(ModuleVar, storage, 4)                \
  X(ModuleVar, hostWord, 8)               \
  X(ModuleVar, v, 12)                     \
  X(ModuleVar, hostData, 20)              \
  X(GaugeElement, kind, 0)                \
  X(GaugeElement, bitmapId, 4)            \
  X(GaugeElement, x, 8)                   \
  X(GaugeElement, previousX, 16)          \
  X(GaugeElement, offsetX, 24)            \
  X(GaugeElement, header, 32)             \
  X(GaugeElement, previous, 36)           \
  X(GaugeElement, children, 40)           \
  X(GaugeElement, failures, 44)           \
  X(GaugeElement, imageFlags, 48)         \
  X(GaugeElement, specialFlags, 52)       \
  X(GaugeElement, reserved, 56)           \
  X(StaticImageElement, image, 60)        \
  X(StaticImageElement, hostWords, 64)    \
  X(IconElement, source, 60)              \
  X(IconElement, callback, 88)            \
  X(IconElement, zero1, 92)               \
  X(IconElement, stateCount, 112)         \
  X(IconElement, zero2, 116)              \
  X(NonlinearityPoint, value, 8)          \
  X(NonlinearityPoint, unused, 16)        \
  X(NeedleElement, source, 60)            \
  X(NeedleElement, callback, 88)          \
  X(NeedleElement, zero1, 92)             \
  X(NeedleElement, axisX, 104)            \
  X(NeedleElement, axisY, 108)            \
  X(NeedleElement, scale, 112)            \
  X(NeedleElement, scaleCount, 116)       \
  X(NeedleElement, motion, 120)           \
  X(NeedleElement, hostWords, 124)        \
  X(StringElement, sources, 60)           \
  X(StringElement, savedValues, 144)      \
  X(StringElement, sourceCallbacks, 168)  \
  X(StringElement, callback, 180)         \
  X(StringElement, text, 184)             \
  X(StringElement, zero1, 188)            \
  X(StringElement, boxWidth, 192)         \
  X(StringElement, boxHeight, 196)        \
  X(StringElement, zero2, 200)            \
  X(StringElement, textColour, 208)       \
  X(StringElement, backgroundColour, 212) \
  X(StringElement, highlightColour, 216)  \
  X(StringElement, zero3, 220)            \
  X(StringElement, fontFace, 248)         \
  X(StringElement, fontWeight, 280)       \
  X(StringElement, charset, 284)          \
  X(StringElement, formatFlags, 288)      \
  X(StringElement, textLength, 292)       \
  X(StringElement, zero4, 296)            \
  X(StringElement, highlights, 300)       \
  X(StringElement, zero5, 304)            \
  X(MouseRect, kind, 0)                   \
  X(MouseRect, x, 4)                      \
  X(MouseRect, width, 12)                 \
  X(MouseRect, cursor, 20)                \
  X(MouseRect, helpId, 24)                \
  X(MouseRect, eventFlags, 28)            \
  X(MouseRect, eventId, 32)               \
  X(MouseRect, handler, 36)               \
  X(MouseRect, handlerData, 40)           \
  X(GaugeHeader, version, 0)              \
  X(GaugeHeader, name, 4)                 \
  X(GaugeHeader, elements, 8)             \
  X(GaugeHeader, query, 12)               \
  X(GaugeHeader, install, 16)             \
  X(GaugeHeader, initialize, 20)          \
  X(GaugeHeader, update, 24)              \
  X(GaugeHeader, generate, 28)            \
  X(GaugeHeader, draw, 32)                \
  X(GaugeHeader, kill, 36)                \
  X(GaugeHeader, reserved, 40)            \
  X(GaugeHeader, defaultSize, 44)         \
  X(GaugeHeader, hostWords, 48)           \
  X(GaugeLinkage, moduleId, 0)            \
  X(GaugeLinkage, init, 4)                \
  X(GaugeLinkage, deinit, 8)              \
  X(GaugeLinkage, flags, 12)              \
  X(GaugeLinkage, priority, 16)           \
  X(GaugeLinkage, version, 20)            \
  X(GaugeLinkage, gauges, 24)             \
  X(ImportEntry, id, 0)                   \
  X(ImportEntry, table, 4)

#define GAUGE_SIZES_32(X)          \
  X(ModuleVar, 28)                 \
  X(FailureRecord, 12)             \
  X(GaugeElement, 60)              \
  X(StaticImageElement, 80)        \
  X(IconElement, 132)              \
  X(NonlinearityPoint, 24)         \
  X(NeedleElement, 224)            \
  X(HighlightEntry, 12)            \
  X(StringElement, 312)            \
  X(MouseRect, 44)                 \
  X(GaugeHeader, 88)               \
  X(GaugeLinkage, kLinkageBytes32) \
  X(ImportEntry, 8)                \
  X(GaugeImportTable, kImportTableBytes32)

#define GAUGE_AT32(rec, field) kGaugeAt32_##rec##_##field
#define GAUGE_BYTES32(rec) kGaugeBytes32_##rec
#define GAUGE_NAME_AT32(rec, field, off) GAUGE_AT32(rec, field) = (off),
#define GAUGE_NAME_BYTES32(rec, n) GAUGE_BYTES32(rec) = (n),
enum GaugeLayout32 { GAUGE_FIELDS_32(GAUGE_NAME_AT32) GAUGE_SIZES_32(GAUGE_NAME_BYTES32) };
#undef GAUGE_NAME_AT32
#undef GAUGE_NAME_BYTES32

/* ---- Layout proofs ----------------------------------------------------- */

#if GAUGE_LAYOUT_32
#define GAUGE_AT(rec, field, off) _Static_assert(offsetof(rec, field) == (off), #rec "." #field);
#define GAUGE_SIZE(rec, n) _Static_assert(sizeof(rec) == (n), "sizeof " #rec);
#ifdef __cplusplus
#undef GAUGE_AT
#undef GAUGE_SIZE
#define GAUGE_AT(rec, field, off) static_assert(offsetof(rec, field) == (off), #rec "." #field);
#define GAUGE_SIZE(rec, n) static_assert(sizeof(rec) == (n), "sizeof " #rec);
#endif
GAUGE_FIELDS_32(GAUGE_AT)
GAUGE_SIZES_32(GAUGE_SIZE)
#undef GAUGE_AT
#undef GAUGE_SIZE
#endif

#ifdef __cplusplus
}
#endif

#endif
