// Usage: node tests/bench/table.mjs [NAME...]
// Runs the benchmarks one after another, and prints their figures in one table.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { COUNTERS, LIMITS, RATIOS } from './limits.mjs';

const REPETITIONS = 5;

const output = (program, ...args) =>
  execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });

/** A script prints a line for each figure: name, value, unit and any limit, between tabs. */
function scriptFigures(interpreter, file) {
  return output(interpreter, `tests/bench/${file}`).trimEnd().split('\n').map((line) => {
    const [name, value, unit, limit] = line.split('\t');
    return { name, value: Number(value), unit, limit: limit ? Number(limit) : undefined };
  });
}

/** The best run of each benchmark in a Google Benchmark program, by name. */
function bestRuns(program) {
  // A machine's speed drifts, and interleaving keeps that out of the ratios.
  const options = ['--benchmark_format=json', `--benchmark_repetitions=${REPETITIONS}`,
    '--benchmark_enable_random_interleaving=true'];
  const { benchmarks } = JSON.parse(output(`build/bench/tests/bench/${program}_bench`, ...options));
  const best = new Map();
  for (const run of benchmarks.filter(({ run_type }) => run_type === 'iteration')) {
    if (run.error_message) throw new Error(`${run.name}: ${run.error_message}`);
    const name = run.name.replace(/\/iterations:\d+/, '');
    if (!best.has(name) || run.cpu_time < best.get(name).cpu_time) best.set(name, run);
  }
  return best;
}

/** Processor times of a compiled benchmark, its counters, and the ratios between its times. */
function compiledFigures(program) {
  const runs = bestRuns(program);
  const runOf = (name) => runs.get(name) ?? assert.fail(`${program}_bench does not run ${name}`);
  const limits = LIMITS[program] ?? {};
  Object.keys(limits).forEach(runOf);

  const inOrder = (a, b) =>
    a.family_index - b.family_index || a.per_family_instance_index - b.per_family_instance_index;
  const times = [...runs].sort(([, a], [, b]) => inOrder(a, b)).map(([name, run]) => {
    return { name, value: run.cpu_time, unit: run.time_unit, limit: limits[name] };
  });
  const counters = (COUNTERS[program] ?? []).map(([name, counter, unit, limit]) => {
    return { name: `${name}, ${counter}`, value: runOf(name)[counter], unit, limit };
  });
  const timeOf = (figure) => {
    return Array.isArray(figure) ? timeOf(figure[0]) / timeOf(figure[1]) : runOf(figure).cpu_time;
  };
  const ratios = (RATIOS[program] ?? []).map(([name, over, under, limit]) => {
    return { name, value: timeOf(over) / timeOf(under), unit: 'x', limit };
  });
  return [...times, ...counters, ...ratios];
}

const RUNNERS = {
  cpp: ({ name }) => compiledFigures(name),
  lua: ({ file }) => scriptFigures('lua5.1', file),
  mjs: ({ file }) => scriptFigures(process.execPath, file),
};

function benchmarks(wanted) {
  const all = readdirSync('tests/bench').flatMap((file) => {
    const [, name, kind] = file.match(/^(\w+)_bench\.(\w+)$/) ?? [];
    return name ? [{ file, name, kind }] : [];
  });
  const unknown = wanted.find((name) => !all.some((benchmark) => benchmark.name === name));
  if (unknown) throw new Error(`there is no tests/bench/${unknown}_bench.*`);
  return all.filter(({ name }) => wanted.length === 0 || wanted.includes(name));
}

const isMissed = ({ value, limit }) => limit !== undefined && !(value <= limit);

const rounded = (number) => (number < 100 ? Number(number.toPrecision(3)) : Math.round(number));

function cells(figure) {
  const { benchmark, name, value, unit, limit } = figure;
  const measured = [benchmark, name, `${rounded(value)} ${unit}`];
  if (limit === undefined) return [...measured, '', ''];
  return [...measured, `${rounded(limit)} ${unit}`, isMissed(figure) ? 'OVER' : 'ok'];
}

function printTable(rows) {
  const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
  for (const row of rows) {
    console.log(row.map((cell, column) => cell.padEnd(widths[column])).join('  ').trimEnd());
  }
}

const figures = benchmarks(process.argv.slice(2)).flatMap((benchmark) => {
  console.log(`== measuring ${benchmark.name}`);
  const measured = RUNNERS[benchmark.kind](benchmark);
  return measured.map((figure) => ({ benchmark: benchmark.name, ...figure }));
});
printTable([['benchmark', 'figure', 'measured', 'limit', ''], ...figures.map(cells)]);

const missed = figures.filter(isMissed).length;
console.log(`\n${missed} over the limit; the machine's load was ${loadavg()[1].toFixed(1)}`);
process.exitCode = missed > 0 ? 1 : 0;
