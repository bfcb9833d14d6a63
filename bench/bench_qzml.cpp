// Parsing a generated description document of about 5 MB beside yaml-cpp
// parsing the same content written as YAML. The ratio row alternates the two
// in one run: our time / yaml-cpp's time (below 1 means ours is faster).

#include <framework/qzml/qzml.h>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t TargetSize = 5 << 20;

// The kinds of lines user-interface styles and settings are made of: scalars,
// geometry, colours, quoted texts, inline lists, list items, blocks of script
// and nested sections. YAML needs the colour quoted, where "#" would begin a
// comment; everything else is written alike.
std::string section(int n, bool yaml)
{
    const std::string id = std::to_string(n);
    std::string s;
    s += "Widget" + id + ":\n";
    s += "  id: widget" + id + "\n";
    s += "  size: " + std::to_string(100 + n % 300) + " " + std::to_string(20 + n % 50) + "\n";
    s += yaml ? "  color: '#ff80" + std::to_string(10 + n % 90) + "ff'\n"
              : "  color: #ff80" + std::to_string(10 + n % 90) + "ff\n";
    s += "  text: \"Label number " + id + "\"\n";
    s += "  enabled: " + std::string(n % 2 ? "true" : "false") + "\n";
    s += "  opacity: 0." + std::to_string(n % 10) + "5\n";
    s += "  margin: [1, 2, 3, " + std::to_string(n % 7) + "]\n";
    s += "  anchors:\n    - top\n    - left\n    - parent" + id + "\n";
    s += "  onClick: |\n    local w = self:getChild('inner" + id + "')\n    w:setVisible(not w:isVisible())\n";
    s += "  child:\n    name: inner" + id + "\n    visible: true\n    image: /images/ui/button" + id + "\n";
    return s;
}

struct Documents
{
    Documents()
    {
        for (int n = 0; qzml.size() < TargetSize; ++n) {
            qzml += section(n, false);
            yaml += section(n, true);
            ++sections;
        }
    }
    std::string qzml;
    std::string yaml;
    int sections = 0;
};

const Documents& documents()
{
    static const Documents docs;
    return docs;
}

std::size_t parseQZML()
{
    std::istringstream in(documents().qzml);
    return QZMLDocument::parse(in, "bench.kdx")->allChildren().size();
}

std::size_t parseYaml()
{
    return YAML::Load(documents().yaml).size();
}

void BM_QZML_Parse5MB(benchmark::State& state)
{
    if (parseQZML() != std::size_t(documents().sections) || parseYaml() != std::size_t(documents().sections)) {
        state.SkipWithError("the two documents do not hold the same sections");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(parseQZML());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(documents().qzml.size()));
}

void BM_QZML_YamlCppParse5MB(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseYaml());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(documents().yaml.size()));
}

void BM_QZML_OursVsYamlCppRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(parseQZML());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(parseYaml());
        ours += t1 - t0;
        peer += Clock::now() - t1;
    }
    state.counters["ours/yaml-cpp"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(peer);
}

} // namespace

BENCHMARK(BM_QZML_Parse5MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QZML_YamlCppParse5MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QZML_OursVsYamlCppRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
