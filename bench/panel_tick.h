/* panel_tick.h - the demo panel's tick, pictures kept and drawn afresh. */
#ifndef GAUGE_BENCH_PANEL_TICK_H
#define GAUGE_BENCH_PANEL_TICK_H

void RegisterPanelTickBenchmarks();

#endif
