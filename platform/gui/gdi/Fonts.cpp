// Fonts on Pango: resolving faces (with the DejaVu Sans fallback), sizes and
// metrics, measuring text, and font enumeration.
#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/gui/gdi/FontThreads.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Screen.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::gdi {

namespace {

constexpr char kFallbackFamily[] = "DejaVu Sans";

PangoFontMap* FontMap() {
  static PangoFontMap* map = [] {
    PangoFontMap* m = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m), 96);
    return m;
  }();
  return map;
}

PangoContext* SharedContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(FontMap());
    // Unhinted outlines and metrics: the same text measures the same at
    // every position, which keeps layouts stable.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

// Host families by lower-cased name.
const std::map<std::string, std::string>& Families() {
  static std::map<std::string, std::string> families = [] {
    std::map<std::string, std::string> out;
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(FontMap(), &list, &count);
    for (int i = 0; i < count; ++i) {
      std::string name = pango_font_family_get_name(list[i]);
      std::string key = name;
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
      out.emplace(key, name);
    }
    g_free(list);
    return out;
  }();
  return families;
}

std::u16string FaceOf(const LOGFONT& lf) {
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(lf.lfFaceName[i]);
  return face;
}

std::string ResolveFamily(const std::u16string& face) {
  std::string key = Utf16ToUtf8(face);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
  const auto& families = Families();
  auto it = families.find(key);
  if (it != families.end()) return it->second;
  return kFallbackFamily;
}

PangoFontMetrics* RawMetrics(PangoFontDescription* desc) {
  return pango_context_get_metrics(SharedContext(), desc, nullptr);
}

}  // namespace

FontObject::~FontObject() {
  if (description) pango_font_description_free(description);
}

PangoContext* TextContext(cairo_t* cr) {
  PangoContext* c = SharedContext();
  pango_cairo_update_context(cr, c);
  return c;
}

cairo_t* MeasureCairo() {
  static cairo_t* cr = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* c = cairo_create(s);
    cairo_surface_destroy(s);
    return c;
  }();
  return cr;
}

std::shared_ptr<FontObject> MakeFont(const LOGFONT& lf) {
  std::lock_guard lock(GdiLock());
  auto f = std::make_shared<FontObject>();
  f->logFont = lf;
  f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  f->family = ResolveFamily(FaceOf(f->logFont));
  f->description = pango_font_description_new();
  pango_font_description_set_family(f->description, f->family.c_str());
  LONG weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 100, 1000);
  pango_font_description_set_weight(f->description, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(f->description, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // Heights are bounded so a wild value cannot make Pango build huge glyphs.
  double em;
  if (lf.lfHeight < 0) {
    em = std::min<double>(-static_cast<double>(lf.lfHeight), 2000);
  } else if (lf.lfHeight > 0) {
    // A cell height: scale the em so that ascent + descent come to it.
    pango_font_description_set_absolute_size(f->description, 100.0 * PANGO_SCALE);
    PangoFontMetrics* m = RawMetrics(f->description);
    double cell = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    em = std::min<double>(lf.lfHeight, 2000) * (cell > 0 ? 100.0 / cell : 1.0);
  } else {
    em = std::round(8.0 * ScreenDpi() / 72.0);  // the device's 8-point default
  }
  f->emPixels = std::max(1.0, em);
  pango_font_description_set_absolute_size(f->description, f->emPixels * PANGO_SCALE);
  return f;
}

std::shared_ptr<FontObject> DcFont(const DcObject& dc) {
  if (dc.state.font) return dc.state.font;
  return FindAs<FontObject>(GetStockObject(SYSTEM_FONT), Kind::Font);
}

PangoLayout* MakeLayout(cairo_t* cr, const FontObject& font, const std::string& utf8) {
  PangoLayout* layout = pango_layout_new(TextContext(cr));
  pango_layout_set_font_description(layout, font.description);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  if (font.logFont.lfUnderline || font.logFont.lfStrikeOut) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.logFont.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.logFont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

FontMetrics MetricsOf(const FontObject& font) {
  if (font.metrics) return *font.metrics;
  FontMetrics out;
  PangoFontMetrics* m = RawMetrics(font.description);
  out.ascent = static_cast<int>(std::lround(pango_font_metrics_get_ascent(m) / double(PANGO_SCALE)));
  out.descent = static_cast<int>(std::lround(pango_font_metrics_get_descent(m) / double(PANGO_SCALE)));
  out.height = std::max(1, out.ascent + out.descent);
  out.internalLeading = std::max(0, out.height - static_cast<int>(std::lround(font.emPixels)));
  out.aveCharWidth =
      std::max(1, static_cast<int>(std::lround(pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE))));
  pango_font_metrics_unref(m);
  out.maxCharWidth = std::max(out.aveCharWidth, static_cast<int>(TextExtent(font, u"W").cx));
  font.metrics = out;
  return out;
}

SIZE TextExtent(const FontObject& font, const std::u16string& text) {
  std::string utf8 = Utf16ToUtf8(text);
  PangoLayout* layout = MakeLayout(MeasureCairo(), font, utf8);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  LONG width = static_cast<LONG>(std::ceil(logical.width / double(PANGO_SCALE)));
  LONG height = font.metrics ? font.metrics->height : 0;
  if (!height) {
    PangoFontMetrics* m = RawMetrics(font.description);
    height = static_cast<LONG>(std::lround(pango_font_metrics_get_ascent(m) / double(PANGO_SCALE)) +
                               std::lround(pango_font_metrics_get_descent(m) / double(PANGO_SCALE)));
    pango_font_metrics_unref(m);
  }
  return SIZE{text.empty() ? 0 : width, std::max<LONG>(1, height)};
}

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::CompareNoCase;
using platform::Utf8ToUtf16;

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(AddObject(MakeFont(*font)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCTSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfStrikeOut = strikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC metrics) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = DcFont(*dc);
  FontMetrics m = MetricsOf(*font);
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internalLeading;
  metrics->tmAveCharWidth = m.aveCharWidth;
  metrics->tmMaxCharWidth = m.maxCharWidth;
  metrics->tmWeight = font->logFont.lfWeight <= 0 ? FW_NORMAL : font->logFont.lfWeight;
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = ScreenDpi();
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFFFC;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmItalic = font->logFont.lfItalic;
  metrics->tmUnderlined = font->logFont.lfUnderline;
  metrics->tmStruckOut = font->logFont.lfStrikeOut;
  metrics->tmPitchAndFamily = VARIABLE_PITCH | 0x04 /* outline font */ | FF_SWISS;
  metrics->tmCharSet = font->logFont.lfCharSet;
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int count, LPSIZE size) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (!size || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text ? text : u"", std::max(0, count));
  auto font = DcFont(*dc);
  MetricsOf(*font);
  *size = TextExtent(*font, s);
  return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx, LPSIZE size) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (!size || !text || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = DcFont(*dc);
  MetricsOf(*font);
  std::u16string s(text, count);
  *size = TextExtent(*font, s);
  int fitted = 0;
  for (int i = 1; i <= count; ++i) {
    LONG w = TextExtent(*font, s.substr(0, i)).cx;
    if (dx) dx[i - 1] = w;
    if (w <= maxExtent) fitted = i;
    else if (!dx) break;
  }
  if (fit) *fit = fitted;
  return TRUE;
}

int GetTextFace(HDC hdc, int count, LPTSTR face) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return 0;
  std::u16string name = Utf8ToUtf16(DcFont(*dc)->family);
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  int n = std::min<int>(count - 1, static_cast<int>(name.size()));
  std::copy(name.begin(), name.begin() + n, face);
  face[n] = 0;
  return n;
}

int EnumFontFamilies(HDC hdc, LPCTSTR family, FONTENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<std::string> names;
  {
    std::lock_guard lock(GdiLock());
    if (hdc && !FindDc(hdc)) return 0;
    // The system's own face is always there (drawn in the fallback family).
    names.push_back("Tahoma");
    for (const auto& [key, name] : Families()) {
      if (key != "tahoma") names.push_back(name);
    }
  }
  int result = 1;
  for (const std::string& name : names) {
    std::u16string wide = Utf8ToUtf16(name);
    if (family && CompareNoCase(wide, family) != 0) continue;
    if (wide.size() >= LF_FACESIZE) continue;  // cannot be named in a LOGFONT
    ENUMLOGFONT elf{};
    elf.elfLogFont.lfHeight = -12;
    elf.elfLogFont.lfWeight = FW_NORMAL;
    bool symbol = name.find("Symbol") != std::string::npos || name.find("Dingbats") != std::string::npos;
    elf.elfLogFont.lfCharSet = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
    elf.elfLogFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::copy(wide.begin(), wide.end(), elf.elfLogFont.lfFaceName);
    std::copy(wide.begin(), wide.end(), elf.elfFullName);
    TEXTMETRIC tm{};
    {
      std::lock_guard lock(GdiLock());
      auto font = MakeFont(elf.elfLogFont);
      FontMetrics m = MetricsOf(*font);
      tm.tmHeight = m.height;
      tm.tmAscent = m.ascent;
      tm.tmDescent = m.descent;
      tm.tmInternalLeading = m.internalLeading;
      tm.tmAveCharWidth = m.aveCharWidth;
      tm.tmMaxCharWidth = m.maxCharWidth;
      tm.tmWeight = FW_NORMAL;
      tm.tmCharSet = elf.elfLogFont.lfCharSet;
      tm.tmPitchAndFamily = elf.elfLogFont.lfPitchAndFamily;
    }
    result = proc(&elf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (!result) break;
  }
  return result;
}

// Fontconfig keeps its configuration and font caches for the life of the
// process; LeakSanitizer would report them at exit in sanitized builds. So
// may the D-Bus and X libraries that only SDL (the desktop screen host)
// calls. No library that our own code hands objects to belongs here: it
// would hide our own leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// Service and sync libraries carry their own copy of the platform, whose
// exported names bind to the loading program's copy (one window manager, one
// handle table). Clang's AddressSanitizer sees such a global registered twice
// and would end the program with an ODR violation that is there by design.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace platform::gdi {

namespace {

// Pango's fontconfig font map (libpangoft2) does its fontconfig work on
// threads of its own, and these are all the threads it starts, by the names
// it gives them: loading the configuration (once), and for each font
// description first asked for, matching its best font and sorting the fonts
// of its fallback list. A test holds this table to the names in the library.
constexpr const char* kPangoFontThreads[] = {"[pango] FcInit", "[pango] FcFontSetMatch", "[pango] FcFontSetSort"};

// The names of the Pango threads started so far, each once.
std::mutex& PangoThreadsLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& PangoThreadsStartedLocked() {
  static std::vector<std::string> started;
  return started;
}

}  // namespace

std::vector<std::string> PangoFontThreadNames() { return {std::begin(kPangoFontThreads), std::end(kPangoFontThreads)}; }

std::vector<std::string> PangoThreadsStarted() {
  std::lock_guard lock(PangoThreadsLock());
  return PangoThreadsStartedLocked();
}

}  // namespace platform::gdi

// The font threads below call ThreadSanitizer's runtime, which lives in the
// program; weak, so that code holding them still loads where the program
// brings no such runtime. Declared and checked in every build, so that the
// usual build refuses them once they are no longer weak.
extern "C" {
void __tsan_ignore_thread_begin() __attribute__((weak));
void __tsan_ignore_thread_end() __attribute__((weak));
}
// Without the weak, the declarations would bind strongly and the checks below
// would only draw a warning (a function's address is never null): refused here.
static_assert(!__builtin_constant_p(&__tsan_ignore_thread_begin != nullptr) &&
                  !__builtin_constant_p(&__tsan_ignore_thread_end != nullptr),
              "declare the ThreadSanitizer calls weak, so that this code loads without the runtime");

// GCC says __SANITIZE_THREAD__, clang 14 only answers __has_feature.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORBEL_FONTS_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(VORBEL_FONTS_TSAN)
// Pango's font threads hand what they made over under glib's locks, which
// wait on the futex directly, unseen by ThreadSanitizer: every later use of
// it would read as a race. In the ThreadSanitizer build every thread named in
// kPangoFontThreads starts through PangoFontconfigThread, which has
// ThreadSanitizer ignore every memory access made on it (what fontconfig,
// glib and Pango there hand to the calls the runtime intercepts: copies,
// string calls, allocations); their locks and thread starts still order the
// threads that take them. So a race with a font thread is never reported,
// and a race between two other threads is, in memory a font thread wrote
// too. A suppression naming this frame would not do: ThreadSanitizer checks
// a cell no further after its first race, suppressed or not. Pango calls
// g_thread_new through its import, which binds to this one (the build
// exports it from every program). A Pango thread of another name runs
// checked, and says so once on standard error: the reports its hand-overs
// bring are explained there, and the name belongs in the table.

namespace {

struct PangoThreadStart {
  GThreadFunc func;
  gpointer data;
};

// Out of line: ThreadSanitizer's stacks show a function of ours by the call it
// makes to another of ours.
[[gnu::noinline]] gpointer RunPangoThread(GThreadFunc func, gpointer data) { return func(data); }

gpointer PangoFontconfigThread(gpointer start) {
  const PangoThreadStart s = *static_cast<PangoThreadStart*>(start);
  delete static_cast<PangoThreadStart*>(start);
  if (__tsan_ignore_thread_begin) __tsan_ignore_thread_begin();
  gpointer result = RunPangoThread(s.func, s.data);
  // A thread that ends with accesses ignored ends the program.
  if (__tsan_ignore_thread_end) __tsan_ignore_thread_end();
  return result;
}

// Notes a Pango thread's start: whether it is a font thread, to leave out.
bool NotePangoThread(const char* name) {
  using platform::gdi::kPangoFontThreads;
  const bool font = std::any_of(std::begin(kPangoFontThreads), std::end(kPangoFontThreads),
                                [name](const char* known) { return std::strcmp(name, known) == 0; });
  std::lock_guard lock(platform::gdi::PangoThreadsLock());
  std::vector<std::string>& started = platform::gdi::PangoThreadsStartedLocked();
  if (std::find(started.begin(), started.end(), name) != started.end()) return font;
  started.emplace_back(name);
  if (!font) {
    std::fprintf(stderr,
                 "Pango thread \"%s\" is not in the font threads' table (platform/gui/gdi/Fonts.cpp): "
                 "it runs checked\n",
                 name);
  }
  return font;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) GThread* g_thread_new(const gchar* name, GThreadFunc func,
                                                                        gpointer data) {
  using ThreadNew = GThread* (*)(const gchar*, GThreadFunc, gpointer);
  static const auto glibThreadNew = reinterpret_cast<ThreadNew>(dlsym(RTLD_NEXT, "g_thread_new"));
  if (name == nullptr || std::strncmp(name, "[pango]", 7) != 0 || !NotePangoThread(name))
    return glibThreadNew(name, func, data);
  return glibThreadNew(name, PangoFontconfigThread, new PangoThreadStart{func, data});
}
#endif
