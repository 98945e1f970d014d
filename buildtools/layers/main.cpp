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
//   kelvq_layers --graph <builddir> <checkout> [<file.dot>]
// reports the file-to-file graph: an arrow for each include, and for each call (or use
// of a variable) from one file's code to another's, read from the libraries' objects
// (readelf, nm -l: a build with line tables, as ./test.sh makes). It prints the circles
// (strongly connected parts) that hold files of more than one folder, the count of
// circles and the largest one's size, and every arrow that runs up the layers; with a
// file name it also writes the graph for Graphviz (calls dashed, upward arrows red).
#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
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

// The source files of the listed folders, from the root, in order.
std::vector<std::string> SourceFiles(const fs::path& root, const Layers& layers) {
    std::vector<std::string> files;
    for (const auto& [folder, layer] : layers.layerOf) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            auto rel = fs::relative(entry.path(), root).generic_string();
            if (layers.FolderOf(rel) == folder) files.push_back(rel);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every include of a listed folder's file that names a file of the checkout: the
// including file, the header as written and the file it names, from the root.
struct IncludeLine {
    std::string file, header, target;
};

std::vector<IncludeLine> IncludeLines(const fs::path& root, const std::vector<std::string>& files) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<IncludeLine> lines;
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
            if (!target.empty()) lines.push_back({file, header, target});
        }
    }
    return lines;
}

std::vector<Include> ScanIncludes(const fs::path& root, const Layers& layers) {
    std::vector<Include> includes;
    for (const auto& line : IncludeLines(root, SourceFiles(root, layers))) {
        auto to = layers.FolderOf(line.target);
        auto from = layers.FolderOf(line.file);
        if (!to.empty() && to != from) includes.push_back({line.file, line.header, from, to});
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

// ---- The file graph ----

// The file of the checkout a path of the debug line tables names (an object built
// elsewhere names its sources by that place): the longest tail of the path that is a
// file of the checkout, or "".
std::string CheckoutFile(const std::string& path, const fs::path& root) {
    static std::map<std::string, std::string> known;
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path).lexically_normal()) parts.push_back(part.generic_string());
    std::string found;
    for (std::size_t i = 0; i < parts.size() && found.empty(); ++i) {
        fs::path tail;
        for (std::size_t j = i; j < parts.size(); ++j) tail /= parts[j];
        if (tail.is_relative() && !tail.empty() && fs::is_regular_file(root / tail)) found = tail.generic_string();
    }
    known[path] = found;
    return found;
}

// A command's output lines split by the archive member (or object) they are about:
// nm heads a member with "name.o:", readelf with "File: archive(name.o)".
std::map<std::string, std::vector<std::string>> ByMember(const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<std::string>> members;
    std::string member;
    for (const auto& line : lines) {
        if (line.rfind("File: ", 0) == 0) {
            auto open = line.rfind('('), close = line.rfind(')');
            member = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : line.substr(6);
            member = fs::path(member).filename().string();
            continue;
        }
        if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos) {
            member = fs::path(line.substr(0, line.size() - 1)).filename().string();
            continue;
        }
        members[member].push_back(line);
    }
    return members;
}

// The identifier a mangled name ends on ("_ZN12_GLOBAL__N_1L6kTableE" gives kTable).
std::string MangledIdentifier(const std::string& name) {
    if (name.rfind("_Z", 0) != 0) return name;
    std::string last;
    std::size_t i = 2;
    while (i < name.size() && name[i] != 'E') {
        if (std::isdigit(static_cast<unsigned char>(name[i]))) {
            std::size_t n = 0;
            while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) n = n * 10 + (name[i++] - '0');
            if (i + n > name.size()) break;
            last = name.substr(i, n);
            i += n;
        } else {
            ++i;
        }
    }
    return last;
}

std::string Demangled(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    std::free(text);
    return result;
}

struct Arrow {
    bool include = false;
    std::string symbol;  // one routine or variable the call arrow stands for
};

struct FileGraph {
    std::map<std::string, std::map<std::string, Arrow>> arrows;  // from -> to
    int unplaced = 0;                                            // symbols no file could be found for
};

// Which of the files an object was built from defines a symbol the line tables do not
// place (data local to a file): the one file that writes it at the start of a line as
// a definition, else the one file that names it at all.
std::string FileNaming(const std::string& identifier, const std::set<std::string>& files, const fs::path& root) {
    static std::map<std::string, std::string> texts;
    if (identifier.empty()) return "";
    const std::regex word("\\b" + identifier + "\\b");
    const std::regex definition("^\\S[^\\n]*\\b" + identifier + "\\s*[=\\[{(;]");
    std::vector<std::string> naming, defining;
    for (const auto& file : files) {
        auto it = texts.find(file);
        if (it == texts.end()) {
            std::ifstream in(root / file);
            std::stringstream text;
            text << in.rdbuf();
            it = texts.emplace(file, text.str()).first;
        }
        if (it->second.find(identifier) == std::string::npos || !std::regex_search(it->second, word)) continue;
        naming.push_back(file);
        if (std::regex_search(it->second, definition, std::regex_constants::match_default)) defining.push_back(file);
    }
    if (defining.size() == 1) return defining.front();
    if (naming.size() == 1) return naming.front();
    return "";
}

void AddObjectArrows(const fs::path& archive, const fs::path& root, std::map<std::string, std::string>& owner,
                     std::vector<std::pair<std::string, std::string>>& uses, FileGraph& graph) {
    const std::string file = "'" + archive.string() + "'";
    auto sections = ByMember(CommandLines("readelf -SW " + file + " 2>/dev/null"));
    auto symbols = ByMember(CommandLines("readelf -sW " + file + " 2>/dev/null"));
    auto places = ByMember(CommandLines("nm -l --defined-only " + file + " 2>/dev/null"));
    auto relocations = ByMember(CommandLines("readelf -rW " + file + " 2>/dev/null"));
    static const std::regex kSection(R"(^\s*\[\s*(\d+)\]\s+(\S+))");
    for (const auto& [member, placeLines] : places) {
        // symbol -> file, from the line tables
        std::map<std::string, std::string> placed;
        std::set<std::string> memberFiles;
        for (const auto& line : placeLines) {
            auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            std::istringstream words(line.substr(0, tab));
            std::string address, type, name;
            if (!(words >> address >> type >> name)) continue;
            std::string where = line.substr(tab + 1);
            where = where.substr(0, where.find(" ("));
            auto colon = where.rfind(':');
            if (colon != std::string::npos) where = where.substr(0, colon);
            auto source = CheckoutFile(where, root);
            if (source.empty()) continue;
            placed[name] = source;
            memberFiles.insert(source);
        }
        if (memberFiles.empty()) continue;  // not built from this checkout's files
        std::map<int, std::string> sectionName;
        std::smatch m;
        for (const auto& line : sections[member])
            if (std::regex_search(line, m, kSection)) sectionName[std::stoi(m[1])] = m[2];
        std::map<std::string, int> sectionIndex;
        for (const auto& [index, name] : sectionName) sectionIndex.emplace(name, index);
        // The defined routines and variables of each section, by address.
        struct Defined {
            std::uint64_t value, size;
            std::string file;
            bool weak;
        };
        std::map<int, std::map<std::uint64_t, Defined>> bySection;
        for (const auto& line : symbols[member]) {
            std::istringstream words(line);
            std::string num, value, size, type, bind, vis, ndx, name;
            if (!(words >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
            if ((type != "FUNC" && type != "OBJECT") || ndx.empty() || !std::isdigit(static_cast<unsigned char>(ndx[0])))
                continue;
            std::string source;
            auto p = placed.find(name);
            if (p != placed.end()) source = p->second;
            else source = FileNaming(MangledIdentifier(name), memberFiles, root);
            if (source.empty()) {
                ++graph.unplaced;
                continue;
            }
            std::uint64_t at = std::stoull(value, nullptr, 16);
            std::uint64_t bytes = size.rfind("0x", 0) == 0 ? std::stoull(size, nullptr, 16) : std::stoull(size);
            const auto ext = fs::path(source).extension();
            const bool header = ext == ".h" || ext == ".hpp" || ext == ".inc";
            bySection[std::stoi(ndx)][at] = {at, bytes, source, header || (bind != "LOCAL" && bind != "GLOBAL")};
            // Weak definitions are inline and template code every user builds again:
            // the include is their arrow.
            if (bind == "GLOBAL") owner[name] = source;
        }
        // Each reference, from the routine or variable whose bytes hold it.
        std::string applied;
        for (const auto& line : relocations[member]) {
            if (line.rfind("Relocation section '", 0) == 0) {
                auto name = line.substr(20, line.find('\'', 20) - 20);
                applied = name.rfind(".rela", 0) == 0 ? name.substr(5) : name.rfind(".rel", 0) == 0 ? name.substr(4) : "";
                continue;
            }
            std::istringstream words(line);
            std::string offset, info, type, value, target;
            if (!(words >> offset >> info >> type >> value >> target)) continue;
            if (target.empty() || target[0] == '.' || offset.find_first_not_of("0123456789abcdef") != std::string::npos)
                continue;
            auto s = sectionIndex.find(applied);
            if (s == sectionIndex.end()) continue;
            auto& defined = bySection[s->second];
            std::uint64_t at = std::stoull(offset, nullptr, 16);
            auto d = defined.upper_bound(at);
            if (d == defined.begin()) continue;
            --d;
            if (at >= d->second.value + std::max<std::uint64_t>(d->second.size, 1)) continue;
            // Inline and template code: the line tables name the header even for the code
            // the using file wrote into it (a lambda), so its calls count for no file.
            if (d->second.weak) continue;
            uses.emplace_back(d->second.file, target);
        }
    }
}

// The file-to-file graph of the listed folders: an arrow for each include, and for each
// call or use of a variable that the built libraries make from one file to another.
FileGraph BuildFileGraph(const fs::path& build, const fs::path& root, const std::vector<std::string>& files) {
    FileGraph graph;
    const std::set<std::string> listed(files.begin(), files.end());
    for (const auto& line : IncludeLines(root, files))
        if (line.file != line.target && listed.count(line.target)) graph.arrows[line.file][line.target].include = true;
    std::map<std::string, std::string> owner;
    std::vector<std::pair<std::string, std::string>> uses;
    for (const auto& entry : fs::directory_iterator(build)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("libkelvq_", 0) != 0 || entry.path().extension() != ".a") continue;
        AddObjectArrows(entry.path(), root, owner, uses, graph);
    }
    for (const auto& [from, symbol] : uses) {
        auto o = owner.find(symbol);
        if (o == owner.end() || o->second == from || !listed.count(from) || !listed.count(o->second)) continue;
        Arrow& arrow = graph.arrows[from][o->second];
        if (arrow.symbol.empty()) arrow.symbol = symbol;
    }
    return graph;
}

int ReportFileGraph(const fs::path& build, const fs::path& root, const Layers& layers, const char* dotPath) {
    auto files = SourceFiles(root, layers);
    FileGraph graph = BuildFileGraph(build, root, files);
    std::map<std::string, std::set<std::string>> edges;
    int arrows = 0, includes = 0, calls = 0;
    for (const auto& [from, targets] : graph.arrows)
        for (const auto& [to, arrow] : targets) {
            edges[from].insert(to);
            ++arrows;
            if (arrow.include) ++includes;
            if (!arrow.symbol.empty()) ++calls;
        }
    if (calls == 0) {
        std::fprintf(stderr, "layers: no calls found in %s/libkelvq_*.a (built with line tables, as ./test.sh builds?)\n",
                     build.c_str());
        return 2;
    }
    std::printf("files %zu, arrows %d (includes %d, calls %d)\n", files.size(), arrows, includes, calls);
    if (graph.unplaced) std::printf("symbols placed in no file: %d\n", graph.unplaced);
    auto circles = Loops(edges);
    std::sort(circles.begin(), circles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    int spanning = 0;
    std::size_t largest = circles.empty() ? 0 : circles.front().size();
    for (const auto& circle : circles) {
        std::set<std::string> folders;
        for (const auto& f : circle) folders.insert(layers.FolderOf(f));
        if (folders.size() < 2) continue;
        ++spanning;
        std::string names;
        for (const auto& folder : folders) names += " " + folder;
        std::printf("circle of %zu files across %zu folders:%s\n", circle.size(), folders.size(), names.c_str());
    }
    std::printf("circles %zu, spanning folders %d, largest %zu files\n", circles.size(), spanning, largest);
    int upward = 0;
    for (const auto& [from, targets] : graph.arrows)
        for (const auto& [to, arrow] : targets) {
            int a = layers.layerOf.at(layers.FolderOf(from)), b = layers.layerOf.at(layers.FolderOf(to));
            if (b <= a) continue;
            ++upward;
            std::printf("up: %s (layer %d) -> %s (layer %d): %s\n", from.c_str(), a, to.c_str(), b,
                        arrow.include ? "includes it" : ("calls " + Demangled(arrow.symbol)).c_str());
        }
    std::printf("upward arrows %d\n", upward);
    if (dotPath) {
        std::ofstream dot(dotPath);
        dot << "digraph files {\n  rankdir=BT;\n  node [shape=box, fontsize=9];\n";
        std::map<std::string, std::vector<std::string>> byFolder;
        for (const auto& f : files) byFolder[layers.FolderOf(f)].push_back(f);
        int cluster = 0;
        for (const auto& [folder, members] : byFolder) {
            dot << "  subgraph cluster_" << cluster++ << " {\n    label=\"" << folder << " (layer "
                << layers.layerOf.at(folder) << ")\";\n";
            for (const auto& f : members) dot << "    \"" << f << "\";\n";
            dot << "  }\n";
        }
        for (const auto& [from, targets] : graph.arrows)
            for (const auto& [to, arrow] : targets) {
                bool up = layers.layerOf.at(layers.FolderOf(to)) > layers.layerOf.at(layers.FolderOf(from));
                dot << "  \"" << from << "\" -> \"" << to << "\"" << (arrow.include ? "" : " [style=dashed]")
                    << (up ? " [color=red]" : "") << ";\n";
            }
        dot << "}\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool libs = argc == 4 && std::string(argv[1]) == "--libs";
    const bool graph = (argc == 4 || argc == 5) && std::string(argv[1]) == "--graph";
    if (argc != 2 && !libs && !graph) {
        std::fprintf(stderr, "usage: kelvq_layers [--libs <builddir>] <checkout>\n"
                             "       kelvq_layers --graph <builddir> <checkout> [<file.dot>]\n");
        return 2;
    }
    fs::path root(argv[graph ? 3 : argc - 1]);
    Layers layers;
    if (!ReadLayers(root, layers)) return 2;
    if (libs) return CheckLibraries(argv[2], layers);
    if (graph) return ReportFileGraph(argv[2], root, layers, argc == 5 ? argv[4] : nullptr);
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
