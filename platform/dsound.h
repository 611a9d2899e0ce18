/* dsound.h - the DirectSound a module plays its sounds through.
 *
 * The Windows build takes the real <dsound.h>, except for the numbers the
 * sound layer relies on, which both builds take from dsound_values.h. The
 * native build declares the same names (interfaces as C++ classes with
 * DirectSound's method order) and links the stand-in of platform/dsound_stub.cpp, whose buffers keep their
 * data, position and play state, advance with the host's clock, can be lost,
 * can be made to fail on any call a module makes, and are mixed to a WAV file.
 * The stand-in's own controls for tests and the host are at the end.
 */
#ifndef GAUGE_PLATFORM_DSOUND_H
#define GAUGE_PLATFORM_DSOUND_H

#ifdef _WIN32
#include_next <dsound.h>
#include <mmsystem.h>
#include "dsound_values.h"
#include "win.h"
#else
#include "win.h"

typedef uint32_t ULONG;
typedef DWORD *LPDWORD;
typedef LONG *LPLONG;

typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef const GUID *LPCGUID;
#ifdef __cplusplus
typedef const GUID &REFIID;
#else
typedef const GUID *REFIID;
#endif
#include "dsound_values.h"

typedef struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX *LPCWAVEFORMATEX;
#define WAVE_FORMAT_PCM 1

/* The DirectSound 3 description: 20 bytes in the 32-bit build, the size
 * DirectSound takes for it. */
typedef struct DSBUFFERDESC1 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
} DSBUFFERDESC1, *LPDSBUFFERDESC1;
typedef struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC *LPCDSBUFFERDESC;

typedef struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
} DSCAPS, *LPDSCAPS;
typedef struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define FAILED(hr) ((HRESULT)(hr) < 0)
#define E_NOINTERFACE ((HRESULT)(int32_t)0x80004002)
#define E_FAIL ((HRESULT)(int32_t)0x80004005)
#define E_INVALIDARG ((HRESULT)(int32_t)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)(int32_t)0x8007000E)
#define MAKE_DSHRESULT(code) ((HRESULT)(int32_t)(0x88780000u | (code)))
#define DS_OK S_OK
#define DSERR_GENERIC E_FAIL
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION MAKE_DSHRESULT(140)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)

/* The values the sound layer relies on come from dsound_values.h, which the
 * Windows build shares; the rest are the stand-in's own. */
#define DSSCL_NORMAL kDssclNormal
#define DSSCL_PRIORITY 2
#define DSSCL_EXCLUSIVE 3
#define DSSCL_WRITEPRIMARY 4

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC kDsbCapsStatic
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D kDsbCapsCtrl3D
#define DSBCAPS_CTRLFREQUENCY kDsbCapsCtrlFrequency
#define DSBCAPS_CTRLPAN kDsbCapsCtrlPan
#define DSBCAPS_CTRLVOLUME kDsbCapsCtrlVolume
#define DSBCAPS_GETCURRENTPOSITION2 kDsbCapsGetCurrentPosition2

#define DSBPLAY_LOOPING kDsbPlayLooping
#define DSBSTATUS_PLAYING kDsbStatusPlaying
#define DSBSTATUS_BUFFERLOST kDsbStatusBufferLost
#define DSBSTATUS_LOOPING 0x00000004
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBPAN_LEFT kDsbPanLeft
#define DSBPAN_RIGHT kDsbPanRight
#define DSBVOLUME_MIN kDsbVolumeMin
#define DSBVOLUME_MAX kDsbVolumeMax
#define DSBFREQUENCY_MIN kDsbFrequencyMin
#define DSBFREQUENCY_MAX kDsbFrequencyMax
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

#ifdef __cplusplus
extern "C" {
#endif
extern const GUID IID_IUnknown;
extern const GUID IID_IDirectSound;
extern const GUID IID_IDirectSoundBuffer;
extern const GUID IID_IDirectSound3DBuffer;
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define STDMETHODCALLTYPE
#define PURE = 0

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void **object) PURE;
  virtual ULONG AddRef() PURE;
  virtual ULONG Release() PURE;
};
typedef IUnknown *LPUNKNOWN;

struct IDirectSoundBuffer;
typedef IDirectSoundBuffer *LPDIRECTSOUNDBUFFER, **LPLPDIRECTSOUNDBUFFER;

/* Methods in DirectSound's order; the stand-in answers every one. */
struct IDirectSound : IUnknown {
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer, IUnknown *outer) PURE;
  virtual HRESULT GetCaps(LPDSCAPS caps) PURE;
  virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER duplicate) PURE;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) PURE;
  virtual HRESULT Compact() PURE;
  virtual HRESULT GetSpeakerConfig(LPDWORD config) PURE;
  virtual HRESULT SetSpeakerConfig(DWORD config) PURE;
  virtual HRESULT Initialize(LPCGUID device) PURE;
};
typedef IDirectSound *LPDIRECTSOUND;

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT GetCaps(LPDSBCAPS caps) PURE;
  virtual HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) PURE;
  virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) PURE;
  virtual HRESULT GetVolume(LPLONG volume) PURE;
  virtual HRESULT GetPan(LPLONG pan) PURE;
  virtual HRESULT GetFrequency(LPDWORD frequency) PURE;
  virtual HRESULT GetStatus(LPDWORD status) PURE;
  virtual HRESULT Initialize(LPDIRECTSOUND device, LPCDSBUFFERDESC desc) PURE;
  virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID *part1, LPDWORD bytes1, LPVOID *part2, LPDWORD bytes2,
                       DWORD flags) PURE;
  virtual HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) PURE;
  virtual HRESULT SetCurrentPosition(DWORD position) PURE;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX format) PURE;
  virtual HRESULT SetVolume(LONG volume) PURE;
  virtual HRESULT SetPan(LONG pan) PURE;
  virtual HRESULT SetFrequency(DWORD frequency) PURE;
  virtual HRESULT Stop() PURE;
  virtual HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) PURE;
  virtual HRESULT Restore() PURE;
};

/* Only the IUnknown part: no module uses a 3D buffer beyond asking for it. */
struct IDirectSound3DBuffer : IUnknown {};
typedef IDirectSound3DBuffer *LPDIRECTSOUND3DBUFFER;
#else
typedef struct IUnknown IUnknown, *LPUNKNOWN;
typedef struct IDirectSound IDirectSound, *LPDIRECTSOUND;
typedef struct IDirectSoundBuffer IDirectSoundBuffer, *LPDIRECTSOUNDBUFFER;
#endif

#ifdef __cplusplus
extern "C" {
#endif

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND *out, LPUNKNOWN outer);

/* ---- The stand-in's controls (native build only) ------------------------ */

/* The calls a fault can be injected into. */
enum StandInSoundCall {
  kSoundCallCreate,           /* DirectSoundCreate */
  kSoundCallCooperativeLevel, /* IDirectSound::SetCooperativeLevel */
  kSoundCallCreateBuffer,     /* IDirectSound::CreateSoundBuffer */
  kSoundCallDuplicate,        /* IDirectSound::DuplicateSoundBuffer */
  kSoundCallLock,             /* IDirectSoundBuffer::Lock */
  kSoundCallQuery3D,          /* IDirectSoundBuffer::QueryInterface for the 3D buffer */
  kSoundCallPlay,             /* IDirectSoundBuffer::Play */
  kSoundCallGetStatus,        /* IDirectSoundBuffer::GetStatus */
  kSoundCallRestore,          /* IDirectSoundBuffer::Restore */
  kSoundCallKinds
};

/* Makes the nth call of that kind from now fail (1 = the next one); nth 0
 * clears the fault, a negative nth makes every call from now fail. A failed
 * call changes nothing and writes null to its output pointers. */
void StandInSoundFail(int call, int nth);
/* How many calls of that kind were made since the last reset. */
uint32_t StandInSoundCalls(int call);
/* Clears every fault, call count and the mix. Live objects are kept. */
void StandInSoundReset(void);

/* Makes the next Lock that succeeds answer in two parts, as DirectSound
 * does for a span that runs past the buffer's end: it takes the span to
 * start `firstBytes` before the end, whatever offset was asked, so part 1
 * is the buffer's last `firstBytes` bytes and part 2 the rest of the span
 * from the buffer's start. 0, or a span no longer than `firstBytes`, locks
 * as asked. A reset clears it. */
void StandInSoundWrapNextLock(uint32_t firstBytes);

/* Devices, buffers and 3D interfaces alive (reference count above 0). */
int32_t StandInSoundLiveObjects(void);
/* Marks every live buffer lost, as Windows does when another application
 * takes the sound hardware: it stops, and its contents are gone. */
void StandInSoundLoseBuffers(void);

/* Reports every Play that succeeded and every Stop call, also of a buffer
 * that was not sounding.
 * `what` is "play" or "stop"; `buffer` is the buffer's serial number, from 1
 * in order of creation (a duplicate is another buffer); `name` is the
 * resource the buffer's format lies in, or "" when not known. Null turns the
 * trace off. */
typedef void (*StandInSoundTrace)(const char *what, uint32_t buffer, const char *name, int looping);
void StandInSoundSetTrace(StandInSoundTrace trace);

/* How many buffers whose format lies in resource `name` sound now. */
int32_t StandInSoundSounding(const char *name);

/* Advances the clock by ticks / ticksPerSecond seconds: every sounding
 * buffer moves on, one-shot buffers stop at their end (and rewind), and what
 * sounded is added to the mix (mono, 16 bits, 22050 samples a second; each
 * of the host's 18 ticks a second is 1225 samples). The mix holds at most
 * ten minutes not yet taken; while it is full, newer samples are dropped
 * and counted, and the clock runs on. */
void StandInSoundAdvance(uint32_t ticks, uint32_t ticksPerSecond);
/* Hands out the samples mixed since the last call, oldest first, at most
 * `max` of them into `out`, and forgets them; returns how many. Call it
 * until it returns less than `max` to empty the mix. */
uint32_t StandInSoundTake(int16_t *out, uint32_t max);
/* Samples mixed while ten minutes were waiting to be taken, and so lost. */
uint64_t StandInSoundDropped(void);

#ifdef __cplusplus
}
#endif

#endif
#endif
