// Checks that the application's #include lines run down the layers written in
// the checkout's LAYERS file, and that the folders of one layer include each
// other without a loop. With --libs, the same rule for the built libraries (one a
// folder): a library takes no routine or variable from a library above its own, nor
// round a loop within its layer; a routine declared in a low header and built above
// breaks them like any other.
//
//   kelvq_layers <checkout>                     check the includes
//   kelvq_layers --libs <builddir> <checkout>   check the libraries (libkelvq_*.a, read with nm)
// Either exits 1 with one line a fault if any.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;    // the including file, from the checkout's root
    std::string header;  // as written between the quotes
    std::string from;    // folders, as LAYERS names them
    std::string to;
};

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string StripComment(const std::string& line) {
    auto hash = line.find('#');
    return Trim(hash == std::string::npos ? line : line.substr(0, hash));
}

bool IsSource(const fs::path& p) {
    auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".cpp" || ext == ".inc";
}

struct Layers {
    std::map<std::string, int> layerOf;  // folder -> layer
    std::vector<std::string> faults;

    // The listed folder a path (from the root) lies in: the longest listed prefix.
    std::string FolderOf(const std::string& path) const {
        std::string best;
        for (const auto& [folder, layer] : layerOf) {
            if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                path[folder.size()] == '/' && folder.size() > best.size())
                best = folder;
        }
        return best;
    }
};

bool ReadLayers(const fs::path& root, Layers& layers) {
    std::ifstream in(root / "LAYERS");
    if (!in) {
        std::fprintf(stderr, "layers: cannot read %s\n", (root / "LAYERS").c_str());
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(StripComment(line));
        std::string first;
        if (!(words >> first)) continue;
        int layer = 0;
        try {
            layer = std::stoi(first);
        } catch (...) {
            std::fprintf(stderr, "LAYERS:%d: a line starts with its layer's number\n", lineNo);
            return false;
        }
        std::string folder;
        while (words >> folder) {
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            if (layers.layerOf.count(folder)) {
                std::fprintf(stderr, "LAYERS:%d: %s is listed twice\n", lineNo, folder.c_str());
                return false;
            }
            if (!fs::is_directory(root / folder)) {
                std::fprintf(stderr, "LAYERS:%d: no folder %s\n", lineNo, folder.c_str());
                return false;
            }
            layers.layerOf[folder] = layer;
        }
    }
    return true;
}

std::vector<Include> ScanIncludes(const fs::path& root, const Layers& layers) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> files;
    for (const auto& [folder, layer] : layers.layerOf) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            auto rel = fs::relative(entry.path(), root).generic_string();
            if (layers.FolderOf(rel) == folder) files.push_back(rel);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Include> includes;
    for (const auto& file : files) {
        std::ifstream in(root / file);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (line.find("include") == std::string::npos || !std::regex_search(line, m, kInclude)) continue;
            std::string header = m[1];
            // From the root, as the project writes includes, else beside the including file.
            std::string target;
            if (fs::exists(root / header)) {
                target = fs::path(header).lexically_normal().generic_string();
            } else {
                auto beside = (fs::path(file).parent_path() / header).lexically_normal();
                if (fs::exists(root / beside)) target = beside.generic_string();
            }
            if (target.empty()) continue;
            auto to = layers.FolderOf(target);
            auto from = layers.FolderOf(file);
            if (!to.empty() && to != from) includes.push_back({file, header, from, to});
        }
    }
    return includes;
}

// Folders of one layer that include each other round a loop: the strongly
// connected parts, with more than one folder, of the graph the includes make.
std::vector<std::set<std::string>> Loops(const std::map<std::string, std::set<std::string>>& graph) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> loops;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        auto it = graph.find(v);
        if (it != graph.end()) {
            for (const auto& w : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        if (low[v] == index[v]) {
            std::set<std::string> part;
            std::string w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack.erase(w);
                part.insert(w);
            } while (w != v);
            if (part.size() > 1) loops.push_back(part);
        }
    };
    for (const auto& [v, targets] : graph)
        if (!index.count(v)) visit(v);
    return loops;
}

// The includes that break the layers.
std::vector<Include> Breaking(const std::vector<Include>& includes, const Layers& layers) {
    std::vector<Include> breaking;
    std::map<std::string, std::set<std::string>> sameLayer;
    for (const auto& inc : includes) {
        int from = layers.layerOf.at(inc.from), to = layers.layerOf.at(inc.to);
        if (to > from) breaking.push_back(inc);
        else if (to == from) sameLayer[inc.from].insert(inc.to);
    }
    auto loops = Loops(sameLayer);
    for (const auto& inc : includes) {
        if (layers.layerOf.at(inc.from) != layers.layerOf.at(inc.to)) continue;
        for (const auto& loop : loops)
            if (loop.count(inc.from) && loop.count(inc.to)) breaking.push_back(inc);
    }
    return breaking;
}

// ---- Libraries ----

// Lines of a command's output.
std::vector<std::string> CommandLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    pclose(pipe);
    return lines;
}

struct Library {
    std::string folder;
    std::set<std::string> defined;  // strong definitions, demangled
    std::set<std::string> used;     // undefined references, demangled
};

std::vector<Library> ReadLibraries(const fs::path& build, const Layers& layers) {
    std::vector<Library> libraries;
    const std::string prefix = "libkelvq_";
    for (const auto& entry : fs::directory_iterator(build)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".a") continue;
        std::string path = name.substr(prefix.size(), name.size() - prefix.size() - 2);
        std::replace(path.begin(), path.end(), '_', '/');
        Library lib;
        lib.folder = layers.layerOf.count(path) ? path : layers.FolderOf(path);
        if (lib.folder.empty()) continue;
        const std::string file = "'" + entry.path().string() + "'";
        for (const auto& l : CommandLines("nm -C -g --defined-only " + file + " 2>/dev/null")) {
            // "address type name"
            if (l.size() < 20) continue;
            auto space = l.find(' ');
            if (space == std::string::npos || space + 2 >= l.size()) continue;
            char type = l[space + 1];
            if (type == 'T' || type == 'D' || type == 'B' || type == 'R') lib.defined.insert(l.substr(space + 3));
        }
        for (const auto& l : CommandLines("nm -C -u " + file + " 2>/dev/null")) {
            auto t = Trim(l);
            if (t.rfind("U ", 0) == 0) lib.used.insert(t.substr(2));
        }
        libraries.push_back(std::move(lib));
    }
    return libraries;
}

int CheckLibraries(const fs::path& build, const Layers& layers) {
    auto libraries = ReadLibraries(build, layers);
    if (libraries.empty()) {
        std::fprintf(stderr, "layers: no libkelvq_*.a in %s\n", build.c_str());
        return 2;
    }
    std::map<std::string, std::string> owner;  // symbol -> folder
    for (const auto& lib : libraries)
        for (const auto& d : lib.defined) owner.emplace(d, lib.folder);
    // (user, owner) -> symbols
    std::map<std::pair<std::string, std::string>, std::set<std::string>> takes;
    std::map<std::string, std::set<std::string>> sameLayer;
    for (const auto& lib : libraries)
        for (const auto& u : lib.used) {
            auto o = owner.find(u);
            if (o == owner.end() || o->second == lib.folder) continue;
            int from = layers.layerOf.at(lib.folder), to = layers.layerOf.at(o->second);
            if (to < from) continue;
            takes[{lib.folder, o->second}].insert(u);
            if (to == from) sameLayer[lib.folder].insert(o->second);
        }
    auto loops = Loops(sameLayer);
    int faults = 0;
    for (const auto& [pair, symbols] : takes) {
        const auto& [user, from] = pair;
        int a = layers.layerOf.at(user), b = layers.layerOf.at(from);
        bool inLoop = false;
        for (const auto& loop : loops) inLoop = inLoop || (loop.count(user) && loop.count(from));
        if (a == b && !inLoop) continue;
        for (const auto& symbol : symbols) {
            if (b > a)
                std::printf("library %s (layer %d) takes %s from %s (layer %d), above it\n", user.c_str(), a,
                            symbol.c_str(), from.c_str(), b);
            else
                std::printf("library %s takes %s from %s, and the two take from each other round a loop\n",
                            user.c_str(), symbol.c_str(), from.c_str());
            ++faults;
        }
    }
    if (faults) {
        std::printf("%d symbol(s) break the layers written in LAYERS\n", faults);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool libs = argc == 4 && std::string(argv[1]) == "--libs";
    if (argc != 2 && !libs) {
        std::fprintf(stderr, "usage: kelvq_layers [--libs <builddir>] <checkout>\n");
        return 2;
    }
    fs::path root(argv[argc - 1]);
    Layers layers;
    if (!ReadLayers(root, layers)) return 2;
    if (libs) return CheckLibraries(argv[2], layers);
    auto includes = ScanIncludes(root, layers);
    int faults = 0;
    for (const auto& inc : Breaking(includes, layers)) {
        int from = layers.layerOf.at(inc.from), to = layers.layerOf.at(inc.to);
        if (to > from)
            std::printf("%s (layer %d, %s) includes %s of layer %d (%s), above it\n", inc.file.c_str(), from,
                        inc.from.c_str(), inc.header.c_str(), to, inc.to.c_str());
        else
            std::printf("%s (%s) includes %s (%s), and the two folders include each other round a loop\n",
                        inc.file.c_str(), inc.from.c_str(), inc.header.c_str(), inc.to.c_str());
        ++faults;
    }
    if (faults) {
        std::printf("%d include(s) break the layers written in LAYERS\n", faults);
        return 1;
    }
    return 0;
}
