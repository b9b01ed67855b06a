#pragma once
// Charts of the print job: an X axis, a Y axis and an optional second Y axis on the right,
// series drawn as points, lines, lines with points, grouped or stacked columns, in colour or
// in black and white (dash styles and hatches). The interpreter creates one tDiagramm per
// chart block, feeds it the block's lines and lets it draw into a box of the page.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controls/tool_canvas_.h"
#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"
#include "printing/Druckerform_job.h"

enum tdia_typ : int {
  dia_vorgabe = 0,  // series: take the chart's type
  dia_nurpunkte = 1,
  dia_linie = 2,
  dia_liniemitpunkt = 3,
  dia_saeule_gruppiert = 4,
  dia_saeule_gestapelt = 5,
  die_saeule_schmaler = 6,  // stacked, later series narrower
};

enum thilfsstrichtyp : int { hs_ohne = 0, hs_aussen = 1, hs_innen = 2, hs_beide = 3 };

enum tAchseWertFormat : int { at_text = 0, at_zahl = 1, at_DatumMY = 2, at_datumTMY = 3, at_datumTM = 4 };

// The print window's black-and-white chart switch (ini key "DiaSW"); read by every new chart.
extern bool DiaSW;

struct tAchse {
  thilfsstrichtyp Hauptstriche = hs_beide;
  bool Enabled = true;
  WideString Text = u"Achse";
  tAchseWertFormat WertFormat = at_zahl;
  int WertNachkomma = 0;
  double von = 0, bis = 0, step = 0;
  double steph = 0;  // stored only

  // Label text of a value after WertFormat.
  WideString Label(double value) const;
};

struct tDiaPunkt {
  double x = 0, y = 0;
};

struct tDatenreihe {
  std::vector<tDiaPunkt> Punkte;
  int WertNachkomma = 0;
  WideString Text;
  bool aufAchseY2 = false;
  int Typ = dia_vorgabe;
  TColor Farbe = 0;
  int MarkerSize = 2;
  int MarkerTyp = -1;  // -1 none, 0 square, 1 circle, 2 diamond, 3 triangle
  bool Schatten = false;
};

// The series of a chart, owned.
class tDatenReihen {
 public:
  int Count() const { return int(list_.size()); }
  tDatenreihe* Add();
  tDatenreihe* Items(int i) const { return list_[size_t(i)].get(); }
  void Clear() { list_.clear(); }

 private:
  std::vector<std::unique_ptr<tDatenreihe>> list_;
};

// Colour of the n-th series (from 1) without "farbe".
TColor DefaultSeriesColor(int n);
// Black-and-white look of a series colour.
TPenStyle SWPenStyle(TColor c);
TBrushStyle SWBrushStyle(TColor c);

class tDiagramm : public TDruckChart {
 public:
  tDiagramm();

  // Chart type, title and grid-line switches; removes all series.
  void SetChart(int type, const WideString& title, bool gridX, bool gridY) override;
  // One definition line: "X", "Y", "y" (axes) or "N" (new series), then "key:value" items
  // separated by "|". Other lines are ignored.
  void ParseChartLine(const WideString& line) override;
  // Appends to the current series; without one the info box "Keine Datenreihe vorhanden!".
  void AddPoint(double x, double y) override;
  void DrawChart(TmyCanvas& canvas, const TRect& box) override;

  // Ranges of the axes whose von equals bis, from the points (done by DrawChart).
  void AutoRange();

  int typ = dia_nurpunkte;
  WideString Kopfzeile;
  tAchse Xachse, Yachse, Yachse2;
  tDatenReihen dat;
  int PosLinksPro = 0, PosBreitePro = 100, PosHoehePro = 0, PosOben = 0;  // box, 0.1 mm
  TColor Hintergrund = 0xFFFFFF;
  bool Fuellen = true;  // box filled with the background
  bool hliniex = false, hliniey = false;
  tDatenreihe* Aktuell = nullptr;
  int DatenNachkomma = 0;
  bool SchwarzWeiss = false;  // DiaSW when the chart was made
  std::function<void(const WideString&)> OnInfo;  // none: the program's info box

 private:
  struct TPlot;
  int XPos(const TPlot& p, double px) const;
  int YPos(const TPlot& p, const tAchse& a, double py) const;
  void DrawAxes(TmyCanvas& c, const TPlot& p);
  void DrawSeries(TmyCanvas& c, const TPlot& p);
  void DrawColumns(TmyCanvas& c, const TPlot& p, int k);
  void DrawLegend(TmyCanvas& c, const TPlot& p);
  void DrawSign(TmyCanvas& c, const TPlot& p, const tDatenreihe& s, int x, int y, int h);
  void DrawMarker(TmyCanvas& c, const TPlot& p, const tDatenreihe& s, int x, int y);
  void DrawColumn(TmyCanvas& c, const tDatenreihe& s, int x1, int y1, int x2, int y2);
  void LinePen(TmyCanvas& c, const tDatenreihe& s);
  int EffectiveType(const tDatenreihe& s) const;
  bool OnY2(const tDatenreihe& s) const { return s.aufAchseY2 && Yachse2.Enabled; }

  std::unordered_map<int64_t, std::pair<float, float>> stackSums_;  // slot: positive, negative
};

// Chart factory for TDruckJob::ChartFactory: the box is not filled, DiaSW decides the look.
TDruckChartFactory DiagrammFactory();
