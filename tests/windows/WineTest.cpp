// The Windows DLL as a Windows host meets it, run under wine: its exports, the entry, identity,
// texts, programs, MIDI activity, the dump file, the editor's images in its resource section and
// the editor's size as the DLL reads it from there; then the renders that are compared with the
// Linux plug-in's. Also proves that the cross-built libpng links and works. With a VST 3 bundle
// (the 64-bit build's), the bundle as a VST 3 host meets it through our host library, and its
// renders. Needs no display: the editors' windows are checked by brakvane_wine_editor.
//
//   brakvane_wine_tests brakvane.dll RENDER_FOLDER [brakvane.vst3 VST3_RENDER_FOLDER]
//
// One line per check, then "N passed, M failed"; the exit status is non-zero on any failure.
#include <png.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Checks.h"
#include "Identity.h"
#include "Library.h"
#include "MyVstLayout.h"
#include "ParameterTable.h"
#include "Png.h"
#include "Renders.h"
#include "Vst3Plugin.h"
#include "VstHost.h"

namespace {

// The address from library.symbol is cast to this type before it is called. The calling convention
// is part of it: caller and DLL must agree on it, or the call would corrupt the stack on a 32-bit
// build.
typedef AEffect*(VSTCALLBACK* Entry)(audioMasterCallback);

// Gives 2400 to the version query and 0 to any other opcode. That is enough for the entry to
// create an effect, as exports checks.
intptr_t VSTCALLBACK usableHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Gives 0 even to the version query, which the entry must take as a reason to return null instead
// of an effect.
intptr_t VSTCALLBACK unusableHost(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

// Every name of identity::kVst2Entries is the one entry function.
void exports(Checks& c, const std::string& dll) {
    pluginhost::Library library;
    std::string error;
    c.check(library.open(dll, &error), "LoadLibrary " + dll, error);
    // A std::string, so that the comparison with name in the loop is of characters and not of
    // pointers.
    const std::string first = identity::kVst2Entries[0];
    const auto firstEntry = reinterpret_cast<Entry>(library.symbol(first.c_str()));
    // The export check stands apart from the comparison: two missing names would both be null and
    // so compare equal. A failed check is counted and the loop goes on, so one run reports all the
    // missing names.
    for (const char* name : identity::kVst2Entries) {
        const auto entry = reinterpret_cast<Entry>(library.symbol(name));
        c.check(entry != nullptr, std::string("export ") + name);
        if (name != first) c.check(entry == firstEntry, first + " and " + name + " are one entry");
    }
    // The calls below go through this pointer, so a missing first export ends the function here.
    // The checks above have already recorded it.
    if (!firstEntry) return;

    c.check(firstEntry(unusableHost) == nullptr,
            first + ": a host answering version 0 gets no effect");
    AEffect* effect = firstEntry(usableHost);
    c.check(effect && effect->magic == kEffectMagic, first + ": creates an effect");
    if (!effect) return;
    c.equal(first + ": unique id", effect->uniqueID, identity::kUniqueId);
    // One character longer than the longest name and zeroed, so the text is still terminated when
    // the effect fills all kVstMaxEffectNameLen characters.
    char name[kVstMaxEffectNameLen + 1] = {};
    effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f);
    c.equal(first + ": effect name", std::string(name), identity::kEffectName);
    // This effect was made by calling the entry directly, so no vsthost::Plugin closes it.
    // effClose makes the effect free itself, and nothing may use the pointer afterwards.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Compares what the loaded effect answers with the identity constants. canDo answers follow the
// VST 2 convention: 1 for yes, -1 for no.
void identityAnswers(Checks& c, vsthost::Plugin& p) {
    c.equal("effect name", p.effectName(), identity::kEffectName);
    c.equal("product", p.productString(), identity::kProductName);
    c.equal("vendor", p.vendorString(), identity::kVendor);
    c.equal("vendor version", p.vendorVersion(), identity::kVendorVersion);
    c.equal("category", p.category(), identity::kCategory);
    c.equal("inputs", p.numInputs(), 2);
    c.equal("outputs", p.numOutputs(), 2);
    c.equal("programs", p.numPrograms(), kNumPrograms);
    c.equal("parameters", p.numParams(), kNumParams);
    c.equal("unique id", p.uniqueId(), identity::kUniqueId);
    c.check((p.flags() & effFlagsCanReplacing) && (p.flags() & effFlagsHasVu),
            "flags: replacing, meter");
    c.equal("canDo receiveVstTimeInfo", p.canDo("receiveVstTimeInfo"), 1);
    c.equal("canDo receiveVstMidiEvent", p.canDo("receiveVstMidiEvent"), 1);
    // The same words as two lines above but in lower case: the expected -1 pins down that the
    // plug-in compares these strings case-sensitively.
    c.equal("canDo receivevsttimeinfo", p.canDo("receivevsttimeinfo"), -1);
}

// The display texts go through the C library's printf and maths of this platform.
void texts(Checks& c, vsthost::Plugin& p) {
    // The texts are compared exactly, padding included. Digits are cut, not rounded: 0.285f is
    // stored as 0.28499999..., hence "0.284999", and 20 * log10(0.5) is -6.0205999..., hence
    // "-6.02059". Volume 0 has no finite logarithm and shows "-oo". The two Band Pass rows show
    // that 0.33 already falls in the middle filter type.
    const struct {
        int32_t index;
        const char* name;
        float value;
        const char* text;
    } displays[] = {
        {kQ, "Q", 0.285f, "0.284999"},
        {kVolume, "Volume", 0.5f, "-6.02059"},
        {kVolume, "Volume", 0.0f, "-oo"},
        {kVolume, "Volume", 1.0f, "0.000000"},
        {kFilterType, "Filter Type", 0.5f, "Band Pass"},
        {kFilterType, "Filter Type", 0.33f, "Band Pass"},
        {kFilterType, "Filter Type", 1.0f, "High Pass"},
        {kFreq, "Freq", 0.5f, "  16366"},
        {kFreq, "Freq", 0.1f, "   2875"},
        {kMidiNoteRange, "Midi Note Range", 0.5f, "    175"},
    };
    // The rows run in order on one effect, and the values stay set afterwards. The value is part
    // of the check's name, so rows for the same parameter can be told apart in the output.
    for (const auto& d : displays) {
        p.setParameter(d.index, d.value);
        std::ostringstream name;
        name << "display of " << d.name << " at " << d.value;
        c.equal(name.str(), p.parameterDisplay(d.index), d.text);
    }
    // The attack and release texts depend on Sens, so it is set before they are read. Attack and
    // Release themselves are not set here: the expected 54 and 109 belong to the values the effect
    // starts with, which is why main calls this before programs selects another program.
    p.setParameter(kSens, 0.055f);
    c.equal("attack display after sens 0.055", p.parameterDisplay(kAttack), "     54");
    c.equal("release display after sens 0.055", p.parameterDisplay(kRelease), "    109");
    // Relies on kParameters being in index order: entry i must describe parameter i.
    for (int32_t i = 0; i < kNumParams; ++i) {
        c.equal("name of parameter " + std::to_string(i), p.parameterName(i), kParameters[i].name);
        c.equal("label of parameter " + std::to_string(i), p.parameterLabel(i),
                kParameters[i].label);
    }
}

// Program p's name as the table gives it.
std::string programName(int32_t p) {
    // The table need not have an entry for each program, so it is searched by program number and
    // not indexed.
    for (const FactoryPreset& preset : kFactoryPresets)
        if (preset.program == p) return preset.name;
    // Reached for a program that has no preset in the table.
    return kDefaultProgramName;
}

void programs(Checks& c, vsthost::Plugin& p) {
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        // Made anew in each pass, so a call that fails without writing cannot pass with the name
        // of the program before.
        std::string name;
        const bool ok = p.programNameIndexed(i, &name);
        c.check(ok && name == programName(i),
                "program " + std::to_string(i) + " is " + programName(i), "got \"" + name + "\"");
    }
    // Programs count from 0, so kNumPrograms is the first index past the end and must be refused.
    c.check(!p.programNameIndexed(kNumPrograms, nullptr),
            "no program " + std::to_string(kNumPrograms));
    // programNameIndexed reads a name without selecting, so the current program's name is checked
    // separately here. The last program stays selected for the checks that main runs next on this
    // effect.
    const int32_t last = kNumPrograms - 1;
    p.setProgram(last);
    c.equal("current program name after selecting " + std::to_string(last), p.programName(),
            programName(last));
}

// The editor exists from construction on, and its size is the panel picture's, which the DLL
// found in its own resources through its module handle: without the picture it would be empty.
void editor(Checks& c, vsthost::Plugin& p) {
    c.check((p.flags() & effFlagsHasEditor) != 0, "flags: has an editor");
    // Zeroed, so that the failure detail prints defined numbers when the effect gives no answer.
    ERect rect{};
    const bool answered = p.editorRect(&rect);
    std::ostringstream got, want;
    got << rect.top << "," << rect.left << "," << rect.bottom << "," << rect.right;
    // With top and left at 0, bottom equals the height and right equals the width, so height comes
    // first.
    want << "0,0," << layout::kPanelImage.height() << "," << layout::kPanelImage.width;
    c.check(answered && got.str() == want.str(),
            "editor rectangle before any open: top, left, bottom, right " + want.str(),
            (answered ? "" : "no answer ") + got.str());
}

// 0x90, 60, 100 is a note-on on the first MIDI channel, note 60, velocity 100. The activity value
// steps down because it is read, so the loop must call getParameter exactly once per pass and work
// from the stored value.
void midi(Checks& c, vsthost::Plugin& p) {
    c.equal("note-on accepted", p.sendMidi({{0x90, 60, 100}}), 1);
    bool falling = true;
    std::string seen;
    for (int read = 0; read < 12; ++read) {
        const float value = p.getParameter(kMidiActivity);
        // Read 0 wants 1.0, read 3 wants 0.7, read 9 wants 0.1, and reads 10 and 11 want 0.
        const float want = read < 10 ? 1.0f - 0.1f * read : 0.0f;
        const float diff = value > want ? value - want : want - value;
        // While falling, the value may be off by 1e-5, since repeated steps of 0.1 are not exact
        // in float. From the 11th read on it must be exactly 0, so a small remainder or a negative
        // value fails.
        if (read < 10 ? diff > 1e-5f : value != 0.0f) falling = false;
        seen += std::to_string(value) + " ";
    }
    c.check(falling, "MIDI activity: 1.0 after note-on, falls 0.1 per read, 0.0 from the 11th",
            seen);
}

// Binary mode keeps the CR LF pairs, which text mode would turn into LF on Windows. A file that
// can't be opened gives "<missing>", which dumpHasLines rejects, so waiting for a file that does
// not exist yet needs no special case.
std::string readBinary(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return "<missing>";
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

bool writeBinary(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a failed write. Its own result counts too,
    // because buffered bytes may reach the file only then.
    return std::fclose(f) == 0 && ok;
}

// Makes line ends visible in a failure message, so that a missing CR can be seen.
std::string printable(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    return out;
}

constexpr char kDumpPath[] = "c:\\output.txt";
// In the order of the file's lines. The count 7 is repeated in dumpHasLines and in dumpFile's
// zeros, so all three must change together.
const char* const kDumpLabels[7] = {
    "envelope =", "fFilterFreq =", "b0[0] =", "b1[0] =", "b2[0] =", "b3[0] =", "b4[0] ="};

// Seven lines "label value;" with CR LF line ends; the values when values is not null.
bool dumpHasLines(const std::string& text, const char* const* values) {
    size_t at = 0;
    for (int line = 0; line < 7; ++line) {
        const size_t end = text.find("\r\n", at);
        // Fewer than seven complete lines, as when the file is read while it is still being
        // written: waitForDump then tries again.
        if (end == std::string::npos) return false;
        const std::string row = text.substr(at, end - at);
        const std::string label = kDumpLabels[line];
        // Once the label has matched, the row is not empty, so back() has a character to read.
        if (row.compare(0, label.size(), label) != 0 || row.back() != ';') return false;
        // With values given the whole row must match: for the value "0" the first row is "envelope
        // =0;".
        if (values && row != label + values[line] + ";") return false;
        // A bare LF does not end a row in the search above, so it would be left inside one; it is
        // refused here.
        if (row.find('\n') != std::string::npos) return false;
        at = end + 2;
    }
    // Nothing may follow the seventh line, so the tail of a longer old file is noticed.
    return at == text.size();
}

// The effect writes the file on a thread of its own: waits, up to a generous limit, for it to
// hold what done accepts, and gives what it holds then.
template <class Done>
std::string waitForDump(Done done) {
    // At 2 ms or more per try, the limit is at least 20 seconds.
    for (int tries = 0; tries < 10000; ++tries) {
        const std::string text = readBinary(kDumpPath);
        if (done(text)) return text;
        Sleep(2);
    }
    // After the limit the contents are returned although done refused them. The return value does
    // not tell the two cases apart, so callers test the text again.
    return readBinary(kDumpPath);
}

void dumpFile(Checks& c, const std::string& dll) {
    // The planted file is 3001 bytes, far longer than seven lines of zeros. If the effect wrote
    // over it without truncating, the x's left at the end would fail dumpHasLines.
    c.check(writeBinary(kDumpPath, std::string(3000, 'x') + "\n"),
            "a stale c:\\output.txt planted");
    std::string error;
    auto p = vsthost::Plugin::load(dll, &error);
    c.check(p != nullptr, "effect for the dump file", error);
    if (!p) return;
    const char* const zeros[7] = {"0", "0", "0", "0", "0", "0", "0"};
    auto allZero = [&](const std::string& text) { return dumpHasLines(text, zeros); };
    // Waits for the write made at construction to be complete before the file is removed below; a
    // late one could otherwise pass for the write that kSync causes.
    const std::string first = waitForDump(allZero);
    c.check(dumpHasLines(first, zeros),
            "construction replaces c:\\output.txt: seven lines of 0, CR LF",
            printable(first.substr(0, 200)));

    // With the file gone, its return proves a new write, although the contents are the same zeros
    // as before.
    std::remove(kDumpPath);
    p->setParameter(kSync, 0.0f);
    c.check(dumpHasLines(waitForDump(allZero), zeros), "kSync at its own value rewrites the file");

    // After audio the values are the filter's: still seven labelled lines.
    p->setProgram(3);
    p->resume();
    // The input is a constant other than zero, so that the filter's state moves away from the
    // zeros seen so far.
    std::vector<float> l(512, 0.5f), r(512, -0.5f), ol(512), orr(512);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    p->processReplacing(in, out, 512);
    // The program change's write, of the values before the block, may still land: wait for the
    // newest.
    p->setParameter(kSync, 1.0f);
    // Complete lines alone are not enough, since an earlier write of zeros has the same form. At
    // least one value must differ from "0".
    const std::string after = waitForDump([&](const std::string& text) {
        return dumpHasLines(text, nullptr) && !dumpHasLines(text, zeros);
    });
    c.check(dumpHasLines(after, nullptr) && !dumpHasLines(after, zeros),
            "after a block kSync writes the filter's state", printable(after));
}

// libpng as cross-built for the editor: encode a small image to memory and decode it again.
void libpng(Checks& c) {
    // Compares the version of the linked library with that of the headers compiled against; a
    // mismatch would mean that the build mixed two copies of libpng.
    c.equal("libpng library matches its headers", png_access_version_number(),
            static_cast<png_uint_32>(PNG_LIBPNG_VER));
    // The alphas include 255, 128, 0 and small values. Colours under a low or zero alpha must come
    // back unchanged too, so premultiplying anywhere on the way would show.
    const unsigned char pixels[3 * 2 * 4] = {255, 0,  0,  255, 0,   255, 0,  128, 0, 0, 255, 0,
                                             10,  20, 30, 40,  200, 100, 50, 255, 1, 2, 3,   4};
    png_image image;
    // libpng requires the structure zeroed before use, its opaque pointer included.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A macro, which is why image and size are passed by name and still changed: it sets size to
    // the number of bytes the PNG needs. The row stride of 0 means tightly packed rows.
    png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr);
    std::vector<unsigned char> file(size);
    // The test of size comes first, so a failed size query skips the encoding and the signature
    // check below has its eight bytes. The call takes size as the buffer's capacity and leaves the
    // bytes written in it, so the decoder is given size and not file.size().
    const bool encoded =
        size > 8 && png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, nullptr);
    c.check(encoded && png_sig_cmp(file.data(), 0, 8) == 0, "libpng encodes a PNG", image.message);

    std::vector<unsigned char> decoded;
    png_uint_32 width = 0, height = 0;
    std::string error;
    const bool ok = encoded && decodePng(file.data(), size, &decoded, &width, &height, &error);
    c.check(ok && width == 3 && height == 2 && decoded.size() == sizeof pixels &&
                std::memcmp(decoded.data(), pixels, sizeof pixels) == 0,
            "libpng decodes it to the same RGBA pixels", error);
}

// The editor's images as the DLL carries them: found by id through the module handle.
void resources(Checks& c, const std::string& dll) {
    // Takes its own reference to the DLL. The pointers LockResource gives lead into the loaded
    // module, so FreeLibrary must wait until the last image has been decoded.
    HMODULE module = LoadLibraryA(dll.c_str());
    c.check(module != nullptr, "LoadLibrary for the resources");
    if (!module) return;
    // Gives the resource's bytes, or null with a size of 0 when the module has none of that id and
    // type. The memory belongs to the module and is not freed by the caller.
    auto bytes = [module](long id, const char* type, size_t* size) -> const void* {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        *size = found ? SizeofResource(module, found) : 0;
        return loaded ? LockResource(loaded) : nullptr;
    };

    size_t size = 0;
    const layout::Image& image = layout::kPanelImage;
    const auto* panel = static_cast<const BITMAPINFOHEADER*>(bytes(image.id, RT_BITMAP, &size));
    std::ostringstream what;
    what << "BITMAP " << image.id << ": the " << image.width << " x " << image.height()
         << " panel, 24 bits per pixel";
    // The size is tested before any header field is read. The height is compared without its sign,
    // because a DIB stores a negative height when its rows run top-down.
    c.check(panel && size >= sizeof(BITMAPINFOHEADER) && panel->biWidth == image.width &&
                std::abs(panel->biHeight) == image.height() && panel->biBitCount == 24,
            what.str());
    c.check(bytes(image.id, "PNG", &size) == nullptr,
            "no PNG " + std::to_string(image.id) + ": the panel is the standard bitmap");

    for (const layout::Image& strip :
         {layout::kKnobImage, layout::kSwitchImage, layout::kButtonImage}) {
        const void* data = bytes(strip.id, "PNG", &size);
        std::vector<unsigned char> rgba;
        png_uint_32 width = 0, height = 0;
        std::string error;
        const bool decoded = data && decodePng(data, size, &rgba, &width, &height, &error);
        std::ostringstream name, detail;
        name << "PNG " << strip.id << ": decodes to " << strip.width << " x " << strip.height();
        detail << (data ? "" : "not found ") << error << " " << width << " x " << height;
        c.check(
            decoded && width == png_uint_32(strip.width) && height == png_uint_32(strip.height()),
            name.str(), detail.str());
    }
    FreeLibrary(module);
}

// Serves both formats: main passes the DLL or the VST 3 bundle as dll. File names depend on the
// program number alone, so the two need different folders or the second run would overwrite the
// first.
void renders(Checks& c, const std::string& dll, const std::string& folder) {
    for (int program = 0; program < winrender::kRenderedPrograms; ++program) {
        const std::string file = folder + "\\" + winrender::renderFileName(program);
        std::string error;
        float peak = 0.0f;
        const bool rendered = winrender::renderProgram(dll, program, file, &peak, &error);
        // Silence fails the lower bound and an infinite peak the upper one; a NaN peak fails both,
        // since comparisons with NaN are false.
        c.check(rendered && peak > 0.01f && peak < 10.0f, "render " + file + ": audible and finite",
                rendered ? "peak " + std::to_string(peak) : error);
    }
}

// The VST 3 module in its bundle's Windows folder: entered through InitDll by the host library,
// which also finds the factory; the class ids in COM's byte order, as Windows hosts compare them
// with their GUIDs; the effect's parameters, programs and editor size through the controller.
void vst3Bundle(Checks& c, const std::string& bundle) {
    const std::string file = bundle + "\\Contents\\x86_64-win\\brakvane.vst3";
    std::string error;
    auto module = vst3host::Module::load(bundle, &error);
    if (!c.check(module != nullptr, "VST 3: " + bundle + " loads, InitDll and GetPluginFactory",
                 error))
        return;
    c.equal("VST 3: the module is the bundle's x86_64-win one", module->path(), file);
    // A second handle on the same file, used to look up the exports by name.
    pluginhost::Library library;
    c.check(library.open(file, &error), "VST 3: LoadLibrary " + file, error);
    for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll"})
        c.check(library.symbol(name) != nullptr, std::string("VST 3: export ") + name);
    // The reverse of the check in exports: there each of these names must be found, here none may
    // be.
    for (const char* name : identity::kVst2Entries)
        c.check(library.symbol(name) == nullptr, std::string("VST 3: no VST 2 entry ") + name);
    c.equal("VST 3: factory vendor", std::string(module->factoryInfo().vendor), identity::kVendor);

    const vst3host::ClassInfo* effect = module->firstOf(vst3::kAudioEffectClass);
    if (!c.check(effect != nullptr, "VST 3: an audio effect class")) return;
    c.equal("VST 3: class name", effect->name, identity::kEffectName);
    c.equal("VST 3: subcategories", effect->subCategories, identity::kVst3Subcategories);
    GUID guid;
    std::memcpy(&guid, effect->cid.bytes, sizeof guid);
    // The id is four 32-bit words, while a GUID is one 32-bit field, two 16-bit fields and eight
    // bytes. A second word of 0x12345678 must appear as Data2 0x1234 and Data3 0x5678.
    const uint32_t* id = identity::kVst3ProcessorId;
    bool asGuid =
        guid.Data1 == id[0] && guid.Data2 == id[1] >> 16 && guid.Data3 == (id[1] & 0xFFFF);
    // Data4 holds words 2 and 3, highest byte first. For i = 5 the word is id[3] and the shift 16,
    // which picks its second-highest byte.
    for (int i = 0; i < 8; ++i)
        asGuid = asGuid && guid.Data4[i] == ((id[2 + i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
    c.check(asGuid, "VST 3: the class id's bytes are the GUID of its four words");

    auto p = vst3host::Plugin::create(module, *effect, &error);
    if (!c.check(p != nullptr, "VST 3: component and controller, initialised and connected", error))
        return;
    c.check(p->programParameter() == identity::kVst3ProgramChangeId,
            "VST 3: the program-change parameter is id " +
                std::to_string(identity::kVst3ProgramChangeId));
    c.check(p->parameterIndex(identity::kVst3BypassId) >= 0,
            "VST 3: a bypass parameter, id " + std::to_string(identity::kVst3BypassId));
    // parameterTitle takes a position in the controller's list, so the id is turned into an index
    // first.
    c.equal("VST 3: title of Volume", p->parameterTitle(p->parameterIndex(kVolume)),
            std::string(kParameters[kVolume].name));
    c.equal("VST 3: text of Volume at 0.5", p->parameterText(kVolume, 0.5), "-6.02059");
    const std::vector<std::string> names = p->programNames();
    // The count is compared first, and the loop runs only while named holds, so names[i] is never
    // read past the end of a short list.
    bool named = static_cast<int>(names.size()) == kNumPrograms;
    for (int32_t i = 0; named && i < kNumPrograms; ++i) named = names[i] == programName(i);
    c.check(named, "VST 3: the program list names the 16 programs",
            std::to_string(names.size()) + " names");
    // createView hands over a reference that the caller owns; adopt takes it without adding
    // another, so the view is released once. Declared after p, view is also released before the
    // plug-in is destroyed.
    vst3host::Ref<vst3::IPlugView> view =
        vst3host::Ref<vst3::IPlugView>::adopt(p->controller()->createView(vst3::ViewType::kEditor));
    vst3::ViewRect size{};
    c.check(
        view && view->getSize(&size) == vst3::kResultOk &&
            size.right - size.left == layout::kPanelImage.width &&
            size.bottom - size.top == layout::kPanelImage.height(),
        "VST 3: an editor view of the panel's size",
        std::to_string(size.right - size.left) + " x " + std::to_string(size.bottom - size.top));
    c.check(
        view && view->isPlatformTypeSupported(vst3::kPlatformTypeHWND) == vst3::kResultTrue &&
            view->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultTrue,
        "VST 3: the view is attached to an HWND, not to an X11 window");
}

}  // namespace

int main(int argc, char** argv) {
    // The bundle and its render folder come as a pair, so four arguments are refused.
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s PLUGIN.dll RENDER_FOLDER [BUNDLE.vst3 VST3_RENDER_FOLDER]\n",
                     argv[0]);
        return 2;
    }
    const std::string dll = argv[1], folder = argv[2];
    Checks c;
    exports(c, dll);
    std::string error;
    auto p = vsthost::Plugin::load(dll, &error);
    c.check(p != nullptr, "load through VSTPluginMain", error);
    // A failed load skips only the checks that need this effect; the later ones load the DLL
    // themselves.
    if (p) {
        p->open();
        identityAnswers(c, *p);
        texts(c, *p);
        programs(c, *p);
        editor(c, *p);
        midi(c, *p);
        // Destroys this effect before dumpFile starts, since that check plants and removes the one
        // fixed dump file and must not meet writes from another effect.
        p.reset();
    }
    dumpFile(c, dll);
    libpng(c);
    resources(c, dll);
    renders(c, dll, folder);
    if (argc == 5) {
        vst3Bundle(c, argv[3]);
        renders(c, argv[3], argv[4]);
    }
    return c.finish();
}
