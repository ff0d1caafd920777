/*
 * Plays the levels of the catalogue and draws two pictures of each, its opening and its result,
 * into a single PNG. captureLevel runs one level through playLevel, whose callbacks record draw
 * lists into Frames while that level's engine still exists; drawSheet later replays those lists,
 * scaled down, onto a page measured by Layout. The catalogue has to be loaded first, since both
 * the level count and the names of the solution files are read from it. A missing or losing
 * solution marks its cell but does not fail the tool.
 */
#include "app/tool_level_sheet.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/flat_shapes.h"
#include "app/tool_play.h"
#include "app/tools.h"
#include "data/data_param.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "platform/core/resource_folder.h"
#include "platform/render/renderer.h"
#include "platform/services/localization.h"

namespace ink {

namespace {

// Each level is laid out on a phone-sized screen, then drawn at a third of it.
constexpr int kScreenW = 540, kScreenH = 960;
constexpr float kScale = 1.0f / 3.0f;
// A cell comes to 180 by 320 pixels.
constexpr float kCellW = kScreenW * kScale, kCellH = kScreenH * kScale;
// These are sheet pixels and are not scaled with the captured screens.
constexpr float kGap = 18, kMargin = 28, kLabelH = 70, kTitleH = 92, kHeaderH = 64;

constexpr Color kPaper{0.937f, 0.910f, 0.851f, 1};
constexpr Color kInk{0.106f, 0.133f, 0.200f, 1};
constexpr Color kInkSoft{0.33f, 0.36f, 0.43f, 1};
constexpr Color kCard{1, 1, 1, 1};
constexpr Color kWin{0.153f, 0.710f, 0.541f, 1};
constexpr Color kFault{0.867f, 0.239f, 0.196f, 1};

// One captured frame: the draw list at the layout screen and its clear colour.
struct Frame {
    DrawList list;
    Color clear{};
    // Lets the sheet tell a picture that was never captured from one that is merely blank.
    bool taken = false;
};

void capture(Engine& engine, Frame& frame) {
    frame.clear = buildFrame(engine.scene(), engine.screen, frame.list);
    frame.list.placeMeshes();  // the level is gone by the time the sheet is drawn
    frame.taken = true;
}

void label(DrawList& out, const std::string& text, PixelRect box, float size, Color color, bool bold,
           TextAlign align = TextAlign::Start, bool wrap = false) {
    // A long label stays in its own box rather than running into its neighbour.
    out.pushClip(box);
    TextStyle s;
    s.sizePx = size;
    s.color = color;
    s.bold = bold;
    s.horizontal = align;
    s.wrap = wrap;
    s.vertical = wrap ? TextAlign::Start : TextAlign::Center;  // wrapped notes hang from their line
    out.text(text, box, s);
    out.popClip();
}

// The frame scaled into `cell`, clipped to it.
void paste(DrawList& out, const Frame& frame, PixelRect cell) {
    // The clear colour is kept beside the draw list, not in it, so it is painted as a box before
    // the items.
    fillBox(out, cell, frame.clear);
    out.pushClip(cell);
    // Maps a point of the 540 by 960 layout screen into the cell: (270, 480) lands 90 right of and
    // 160 below the cell's corner.
    auto place = [&](Vec2 p) { return Vec2{cell.x + p.x * kScale, cell.y + p.y * kScale}; };
    auto placeRect = [&](PixelRect r) {
        Vec2 o = place({r.x, r.y});
        return PixelRect{o.x, o.y, r.w * kScale, r.h * kScale};
    };
    for (const DrawItem& item : frame.list.items()) {
        switch (item.kind) {
            case DrawItem::Kind::Triangles: {
                // Indexed meshes are spelt out: the sheet is drawn once.
                const size_t count = item.indices.empty() ? item.vertices.size() : item.indices.size();
                // Room is taken for one vertex per index, or per vertex when there are no indices:
                // a quad of 4 vertices and 6 indices becomes 6 plain vertices.
                DrawVertex* v = out.appendTriangles(count, item.texture);
                for (size_t i = 0; i < count; ++i) {
                    const DrawVertex& src =
                        item.vertices[item.indices.empty() ? i : static_cast<size_t>(item.indices[i])];
                    *v++ = {place(src.position), src.color, src.uv};
                }
                break;
            }
            case DrawItem::Kind::StaticBegin:
            case DrawItem::Kind::StaticEnd:
                break;  // a cached backdrop would be one cell's, not the sheet's
            case DrawItem::Kind::Text: {
                TextStyle s = item.style;
                // Pixel sizes in the style need the scale as well; with only the box scaled, the
                // text would come out three times too large.
                s.sizePx *= kScale;
                s.outlinePx *= kScale;
                out.text(item.text, placeRect(item.box), s);
                break;
            }
            case DrawItem::Kind::PushClip:
                // A clip box without width falls back to the whole cell. Something is pushed in
                // either case, so that the matching PopClip does not remove the cell's own clip.
                out.pushClip(placeRect(item.box).w > 0 ? placeRect(item.box) : cell);
                break;
            case DrawItem::Kind::PopClip:
                out.popClip();
                break;
        }
    }
    out.popClip();
}

// What the end of the countdown asks of the player, from the controller's rules.
std::string ruleOf(const LevelController& level) {
    // The order decides: the time rule goes before all counters, and a level with both enemies and
    // couples left reads as "destroy enemies".
    if (level.typeTime == LevelController::TYPETIME::ENDTIMEWIN) return "survive";
    if (level.countEnemy > 0) return "destroy enemies";
    if (level.coutCouple > 0) return "join couples";
    if (level.countBreak > 0) return "break them all";
    return "reach the goal";
}

struct Captured {
    LevelSheetEntry entry;
    // `result` stays untaken unless the play reaches its result callback; drawSheet then falls
    // back on `opening`.
    Frame opening, result;
};

// `level` is the one-based catalogue position and must lie within the loaded list. Problems with
// the solution or the play end up in the entry's status and note, so one bad level does not stop
// the sheet.
Captured captureLevel(int level, const std::string& solutionsDir) {
    Captured c;
    c.entry.level = level;
    PlayOptions o;
    o.level = level;
    o.width = kScreenW;
    o.height = kScreenH;
    // Both callbacks hold a reference to the local `c`, so they are valid only during the
    // playLevel call below.
    o.atDrawable = [&c](Engine& engine) {
        capture(engine, c.opening);
        if (GameController* game = GameController::instance; game && game->levelController) {
            const LevelController& lc = *game->levelController;
            const std::string term = "des " + lc.desText;
            const std::string text = localization().termIn(Localization::kDefaultLanguage, term);
            // A lookup that hands back the term itself is taken as having no translation, and the
            // description stays empty rather than showing the raw key.
            c.entry.description = lc.desText.empty() || text == term ? "" : text;
            c.entry.rule = ruleOf(lc);
        }
    };
    o.atResult = [&c](Engine& engine) { capture(engine, c.result); };

    // Solutions are kept by template, which need not be the catalogue position.
    const std::string stem = "Level" + std::to_string(DataParam::createLevel.info[level - 1].prefab);
    // If catalogue entry 3 names prefab 12, the file looked for is Level12.json, although the
    // sheet labels the level as 3.
    const std::string file = solutionsDir + "/" + stem + ".json";
    std::error_code ec;
    std::string error;
    // With an error code passed in, a failed check does not throw; it yields false and the
    // solution counts as missing.
    if (!std::filesystem::exists(file, ec)) {
        // With no strokes to play, only the opening is asked for, so the cell can still show the
        // level.
        o.openingOnly = true;
        c.entry.solution = LevelSheetEntry::Solution::Missing;
        c.entry.note = "no solution";
    } else if (auto strokes = readStrokeFile(file, &error)) {
        o.strokes = std::move(*strokes);
    } else {
        o.openingOnly = true;
        c.entry.solution = LevelSheetEntry::Solution::Failed;
        c.entry.note = error;
    }
    PlayOutcome outcome;
    // A failed play overrides the status set above, Missing included. After a successful run of
    // the opening alone, the earlier status and note stay as they are.
    if (playLevel(o, outcome, error) != 0) {
        c.entry.solution = LevelSheetEntry::Solution::Failed;
        c.entry.note = error;
    } else if (!o.openingOnly) {
        c.entry.solution = outcome.win ? LevelSheetEntry::Solution::Won : LevelSheetEntry::Solution::Lost;
        char note[48];
        std::snprintf(note, sizeof note, "%s after %.2f s", outcome.win ? "won" : "lost",
                      outcome.physicsTime);
        c.entry.note = note;
    }
    return c;
}

// Leaving out a default case lets a compiler warn when an enumerator is not handled here.
const char* markOf(LevelSheetEntry::Solution s) {
    switch (s) {
        case LevelSheetEntry::Solution::Won:
            return "WIN";
        case LevelSheetEntry::Solution::Lost:
            return "SOLUTION LOSES";
        case LevelSheetEntry::Solution::Missing:
            return "NO SOLUTION";
        case LevelSheetEntry::Solution::Failed:
            return "SOLUTION FAILED";
    }
    return "";
}

// Geometry of the sheet: a title strip, then two sections of equal height, each made of a header
// and rows of cells with label space beneath them. All values are worked out once, so the image
// size and the drawing agree.
struct Layout {
    int columns = 1, rows = 1;
    float sectionH = 0;
    int width = 0, height = 0;
    explicit Layout(int count, int wantColumns) {
        // There are no more columns than levels: 3 levels with 6 wanted columns give 3. The inner
        // maximum keeps the bounds of the clamp in order when the count is zero.
        columns = std::clamp(wantColumns, 1, std::max(1, count));
        // Rounds up: 13 levels in 6 columns give (13 + 5) / 6 = 3 rows.
        rows = std::max(1, (count + columns - 1) / columns);
        sectionH = kHeaderH + rows * (kCellH + kLabelH + kGap);
        // Gaps stand only between columns, so 6 columns take 2 * 28 + 6 * 180 + 5 * 18 = 1226
        // pixels.
        width = static_cast<int>(2 * kMargin + columns * kCellW + (columns - 1) * kGap);
        // With 3 rows a section is 64 + 3 * (320 + 70 + 18) = 1288 high, and the sheet 92 + 2 *
        // 1288 + 28 = 2696.
        height = static_cast<int>(kTitleH + 2 * sectionH + kMargin);
    }
    // Cells fill row by row: with 6 columns, index 8 is column 2 of row 1, both counted from zero.
    // Section 1 repeats the same grid one section height further down.
    PixelRect cell(int section, int index) const {
        const int col = index % columns, row = index / columns;
        return {kMargin + col * (kCellW + kGap),
                kTitleH + section * sectionH + kHeaderH + row * (kCellH + kLabelH + kGap), kCellW, kCellH};
    }
};

void drawSheet(DrawList& out, const Layout& layout, const std::vector<Captured>& levels) {
    fillBox(out, {0, 0, float(layout.width), float(layout.height)}, kPaper);
    const float innerW = float(layout.width) - 2 * kMargin;
    int faults = 0;
    // The comparison adds 1 for each level not won, so missing, lost and failed solutions all
    // count.
    for (const auto& c : levels) faults += c.entry.solution != LevelSheetEntry::Solution::Won;
    label(out, "Inkguard levels", {kMargin, 18, innerW, 44}, 34, kInk, true);
    label(out,
          std::to_string(levels.size()) + " levels in catalogue order" +
              (faults ? ", " + std::to_string(faults) + " without a winning solution" : ", every one solved"),
          {kMargin, 58, innerW, 26}, 18, faults ? kFault : kInkSoft, false);
    const char* headers[2] = {"Opening screens", "At the solution's result"};
    for (int section = 0; section < 2; ++section) {
        const float top = kTitleH + section * layout.sectionH;
        fillBox(out, {kMargin, top + 8, innerW, 2}, kInk.withAlpha(0.25f));
        label(out, headers[section], {kMargin, top + 16, innerW, 36}, 26, kInk, true);
        for (size_t i = 0; i < levels.size(); ++i) {
            const Captured& c = levels[i];
            const PixelRect cell = layout.cell(section, static_cast<int>(i));
            const bool fault = c.entry.solution != LevelSheetEntry::Solution::Won;
            // Without a result the opening stands in, washed out, so the cell still reads as that level.
            const bool stand = section == 1 && !c.result.taken;
            const Frame& frame = section == 0 || stand ? c.opening : c.result;
            fillBox(out, {cell.x + 3, cell.y + 4, cell.w, cell.h}, kInk.withAlpha(0.18f));  // card shadow
            // When the play failed before its opening was captured there is no frame for either
            // section, and a blank card fills the cell.
            if (frame.taken)
                paste(out, frame, cell);
            else
                fillBox(out, cell, kCard);
            if (stand) {
                fillBox(out, cell, kCard.withAlpha(0.7f));
                label(out,
                      c.entry.solution == LevelSheetEntry::Solution::Missing ? "record one in the editor"
                                                                             : "see the note below",
                      {cell.x + 8, cell.y + cell.h / 2 - 20, cell.w - 16, 40}, 15, kFault, true,
                      TextAlign::Center, true);
            }
            outlineBox(out, cell, section == 1 && fault ? 4.0f : 1.0f,
                       section == 1 && fault ? kFault : kInkSoft);
            // Only the result section carries a verdict. The band is drawn after the frame, so it
            // covers the top 30 pixels of the picture.
            if (section == 1) {
                const PixelRect band{cell.x, cell.y, cell.w, 30};
                fillBox(out, band, fault ? kFault : kWin);
                label(out, markOf(c.entry.solution), band, 16, kCard, true, TextAlign::Center);
            }
            const PixelRect text{cell.x, cell.y + cell.h + 6, cell.w, 22};
            const std::string name = "Level " + std::to_string(c.entry.level);
            label(out, name, text, 17, kInk, true);
            // The rule takes what the number leaves of the line.
            TextStyle nameStyle;
            nameStyle.sizePx = 17;
            nameStyle.bold = true;
            // The measuring style has to match the size and weight the name was drawn with, or the
            // rule could run into it; 8 pixels are kept free between them.
            const float used = measureText(name, nameStyle).x + 8;
            TextStyle ruleStyle;
            ruleStyle.bold = true;
            // Tries sizes 13 down to 10 and stops at the first that fits. If none does, the loop
            // ends at 9, which is used without measuring, and the label's clip cuts off the rest.
            for (ruleStyle.sizePx = 13; ruleStyle.sizePx > 9; --ruleStyle.sizePx)
                if (measureText(c.entry.rule, ruleStyle).x <= text.w - used) break;
            label(out, c.entry.rule, {text.x + used, text.y, text.w - used, text.h}, ruleStyle.sizePx,
                  kInkSoft, true, TextAlign::End);
            const std::string detail = section == 0 ? c.entry.description : c.entry.note;
            // The box starts 28 pixels below the cell, so 28 is taken off its height to make it
            // end with the label area.
            label(out, detail, {text.x, text.y + 22, text.w, kLabelH - 28}, 13,
                  section == 1 && fault ? kFault : kInkSoft, false, TextAlign::Start, true);
        }
    }
}

}  // namespace

// `sheet` is filled only after the PNG has been saved; on a failure it keeps what the caller
// passed in, and the return value is 1.
int makeLevelSheet(const LevelSheetOptions& options, LevelSheet& sheet, std::string& error) {
    if (!prepareGame(error)) return 1;
    const std::string solutions =
        options.solutionsDir.empty() ? resourceFolder() + "/solutions" : options.solutionsDir;
    // captureLevel looks levels up in this shared list by position, so the reset and the load must
    // both come before the first capture.
    DataParam::ResetForNewRun();
    DataParam::LoadInfoLevel();
    const int count = DataParam::createLevel.count();
    if (count == 0) {
        error = "the level catalogue is empty";
        return 1;
    }
    std::vector<Captured> levels;
    for (int level = 1; level <= count; ++level) levels.push_back(captureLevel(level, solutions));

    const Layout layout(count, options.columns);
    OffscreenTarget target(layout.width, layout.height);
    if (!target.valid()) {
        error = "no offscreen renderer for " + options.out;
        return 1;
    }
    DrawList list;
    drawSheet(list, layout, levels);
    target.render(list, kPaper);
    if (!target.savePng(options.out, &error)) return 1;
    sheet.width = layout.width;
    sheet.height = layout.height;
    sheet.levels.clear();
    // The entries are moved out, which is possible only now that the drawing no longer needs them.
    for (auto& c : levels) sheet.levels.push_back(std::move(c.entry));
    return 0;
}

ToolRunner addLevelSheetTool(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "level-sheet",
        "Draw every catalogue level's opening screen and its solution's result into one labelled PNG.\n"
        "Example: inkguard level-sheet --out levels.png");
    auto o = std::make_shared<LevelSheetOptions>();
    cmd->add_option("--out", o->out, "PNG to write: the opening screens above, the solutions' results below")
        ->required();
    cmd->add_option("--solutions", o->solutionsDir,
                    "Folder of LevelN.json solutions (default: resources/solutions)");
    cmd->add_option("--columns", o->columns, "Levels per row")->check(CLI::Range(1, 20));
    return [o] {
        // Making the path absolute gives a bare name such as levels.png a parent, the working
        // directory; its own parent path would be empty and fail the test below. Testing the
        // folder here spares a whole run of playing levels when it does not exist.
        const std::filesystem::path folder = std::filesystem::absolute(o->out).parent_path();
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            std::cerr << "level-sheet: --out: the folder \"" << folder.string() << "\" does not exist\n";
            return 2;
        }
        LevelSheet sheet;
        std::string error;
        const int code = makeLevelSheet(*o, sheet, error);
        if (code != 0) {
            std::cerr << "level-sheet: " << error << "\n";
            return code;
        }
        // Levels without a winning solution are listed one by one, yet the exit code stays 0,
        // because the sheet itself was written.
        int faults = 0;
        for (const auto& e : sheet.levels)
            if (e.solution != LevelSheetEntry::Solution::Won) {
                ++faults;
                std::cout << "level-sheet: level " << e.level << ": " << markOf(e.solution) << " (" << e.note
                          << ")\n";
            }
        std::cout << "level-sheet: " << o->out << ": " << sheet.levels.size() << " levels, " << sheet.width
                  << "x" << sheet.height << (faults ? ", " + std::to_string(faults) + " marked" : "") << "\n";
        return 0;
    };
}

}  // namespace ink
