#include "harness.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* Allocate(long bytes) {
    KernelHarness& h = KernelHarness::Get();
    if (bytes < 0) return nullptr;
    if (h.fail_after == 0) return nullptr;
    if (h.fail_after > 0) h.fail_after--;
    void* p = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    if (p) {
        h.live_blocks++;
        h.allocations++;
    }
    return p;
}

void Free(void* block) {
    if (!block) return;
    KernelHarness::Get().live_blocks--;
    std::free(block);
}

void* Resize(void* block, long bytes) {
    KernelHarness& h = KernelHarness::Get();
    if (!block || bytes < 0) return nullptr;
    if (h.fail_after == 0) return nullptr;
    if (h.fail_after > 0) h.fail_after--;
    return std::realloc(block, bytes > 0 ? static_cast<size_t>(bytes) : 1);
}

int Report(int type, int severity, const char* text) {
    KernelHarness::Get().messages.push_back({type, severity, text ? text : ""});
    return 0;
}

int Poll() {
    KernelHarness& h = KernelHarness::Get();
    h.poll_rows.push_back(h.current_row);
    if (!h.poll_script.empty()) {
        int answer = h.poll_script.front();
        h.poll_script.pop_front();
        return answer;
    }
    return h.poll_default;
}

void BeginImage(int frame, int x0, int y0, int width, int height, double, int) {
    KernelHarness& h = KernelHarness::Get();
    h.frame = frame;
    h.x0 = x0;
    h.y0 = y0;
    h.width = width;
    h.height = height;
    h.rows.clear();
    h.images_begun++;
}

void EndImage(int) {
    KernelHarness::Get().images_ended++;
}

void WriteScanline(int row, const void* pixels) {
    KernelHarness& h = KernelHarness::Get();
    auto* p = static_cast<const uint8_t*>(pixels);
    h.rows[row].assign(p, p + static_cast<size_t>(h.width) * h.bytes_per_pixel);
}

}  // namespace

KernelHarness& KernelHarness::Get() {
    static KernelHarness harness;
    return harness;
}

void KernelHarness::Reset() {
    *this = KernelHarness{};
}

void KernelHarness::Install() {
    LiHooks hooks{};
    hooks.AllocateRenderMemory = Allocate;
    hooks.FreeRenderMemory = Free;
    hooks.ResizeRenderMemory = Resize;
    hooks.ReportRenderMessage = Report;
    hooks.PollDisplayDriver = Poll;
    hooks.DriverBeginImage = BeginImage;
    hooks.DriverEndImage = EndImage;
    hooks.DriverWriteScanline = WriteScanline;
    LiInstallHooks(&hooks);
}

std::vector<KernelMessage> KernelHarness::MessagesOf(int type) const {
    std::vector<KernelMessage> out;
    for (const auto& m : messages)
        if (type < 0 || m.type == type) out.push_back(m);
    return out;
}

bool KernelHarness::HasMessage(int type, int severity, const std::string& text) const {
    for (const auto& m : messages)
        if (m.type == type && m.severity == severity && m.text == text) return true;
    return false;
}

bool KernelHarness::WritePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8,
                 bytes_per_pixel == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> blank(static_cast<size_t>(width) * bytes_per_pixel, 0);
    for (int y = 0; y < height; y++) {
        auto it = rows.find(y0 + y);
        const std::vector<uint8_t>& row = it != rows.end() ? it->second : blank;
        png_write_row(png, const_cast<png_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

void StartKernelCore() {
    // Settings that outlive a kernel shut-down are reset, so that no test
    // sees another's.
    LwResetRenderOptions();
    LwResetCheckIntervals();
    gRenderInterrupted = 0;
    LiInitialise();
}

void StopKernelCore() {
    LiTerminate();
    LiSetBackground(nullptr);
    LiSetForeground(nullptr);
}
