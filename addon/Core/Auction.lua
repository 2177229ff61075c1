-- The scanner's rules and words: when the auction house may be read, and what the player is told
-- about it. No game calls; Auction.lua gathers the facts and acts on the answers.

local _, ns = ...

local floor, ceil, min, max = math.floor, math.ceil, math.min, math.max
local format, concat = string.format, table.concat

-- Times are in seconds unless the name says otherwise.
local Auction = {
  STALE_MIN = ns.Prices.STALE_MIN,
  STALE_MAX = ns.Prices.STALE_MAX,
  STALE_DEFAULT = 300,
  READY_POLL = 0.1, -- between opening checks while the game's message system is busy
  READY_WAIT = 60, -- how long those checks go on
  GRACE = 0.5, -- a browse this soon after the window opened is the game's own
  FACTIONS = ns.Strip.FACTIONS,
  REPLICATE_EVERY = 1200,
  REPLICATE_WAIT = 10,
  READ_BATCH = 1000, -- rows a frame, at least
  READ_MAX = 10000, -- rows a frame, at most
  PACK_BATCH = 400, -- item groups a frame without a clock to go by
  PACK_MAX = 4000, -- item groups a frame, at most
  WORK_MS = 2, -- a frame's budget for reading or packing
  SEND_INTERVAL = 0.1, -- between strip updates
  LIVE_EVERY = 30, -- between checks while the window stays open
  LIVE_QUIET = 60, -- those checks keep this far behind the player's own search
  QUIET = 10, -- and any scan this far
  BACKOFF_MAX = 3600,
  LINK_SAMPLES = 3,
  ago = ns.Prices.ago,
}
ns.Auction = Auction

----------------------------------------------------------------------------------------------------
-- Rules. Each decision takes the facts `o` and returns true and "replicate", or false and a reason.

local function flagOr(value, default)
  if type(value) == "boolean" then return value end
  return default
end

local NO_SETTINGS = {}

--- The settings { scan, book, live, stale } in force, written into `out` when that is given.
--- Scanning is off by default without the desktop app, because then nobody reads the strip.
function Auction.settings(appLoaded, fromApp, out)
  fromApp, out = type(fromApp) == "table" and fromApp or NO_SETTINGS, out or {}
  out.scan = flagOr(fromApp.scan, appLoaded == true)
  out.book = flagOr(fromApp.book, true)
  out.live = flagOr(fromApp.live, true)
  local stale = fromApp.stale
  if type(stale) ~= "number" or stale ~= stale then stale = Auction.STALE_DEFAULT end
  out.stale = min(max(floor(stale), Auction.STALE_MIN), Auction.STALE_MAX)
  return out
end

local function timeOrZero(at)
  return type(at) == "number" and at > 0 and at or 0
end

--- The later of two optional Unix times; 0 without either.
function Auction.newest(a, b)
  return max(timeOrZero(a), timeOrZero(b))
end

--- Whether the whole house may be asked for now. `o.forced` disregards how fresh the prices are.
function Auction.canReplicate(o)
  if not o.settings.book then return false, "off" end
  if not o.canReplicate then return false, "missing" end
  if o.lastReplicate and o.now - o.lastReplicate < Auction.REPLICATE_EVERY then
    return false, "throttle"
  end
  local newest = Auction.newest(o.bookAt, o.ownBookAt)
  if not o.forced and newest > 0 and o.now - newest < o.settings.stale then
    return false, "fresh"
  end
  return true, "replicate"
end

--- The reason that rules out every automatic scan, if there is one.
local function obstacle(o)
  if not o.settings.scan then return "off" end
  if o.standingDown then return "brindle" end
  if not Auction.FACTIONS[o.faction] then return "faction" end
  if o.combat then return "combat" end
  if o.running then return "running" end
  return nil
end

local function searchedWithin(o, seconds)
  return o.quiet ~= nil and o.quiet < seconds
end

--- Whether to scan unasked.
function Auction.shouldScan(o)
  local reason = obstacle(o)
  if reason then return false, reason end
  if o.throttling then return false, "throttling" end
  if (o.backoff or 0) > 0 then return false, "throttled" end
  if searchedWithin(o, Auction.QUIET) then return false, "searched" end
  local allowed, why = Auction.canReplicate(o)
  if allowed and o.lastAuto and o.now - o.lastAuto < o.settings.stale then return false, "once" end
  return allowed, why
end

--- Whether to scan again while the window stays open.
function Auction.shouldRescan(o)
  if not o.settings.live then return false, "live" end
  if not obstacle(o) then
    if o.sending then return false, "sending" end
    if searchedWithin(o, Auction.LIVE_QUIET) then return false, "searched" end
  end
  return Auction.shouldScan(o)
end

--- The length of the `n`th back-off in a row.
function Auction.backoff(n, stale)
  return min((stale or Auction.STALE_DEFAULT) * 2 ^ min(n, 16), Auction.BACKOFF_MAX)
end

--- Whether a frame's work must stop, given two readings of the profiler clock (nil when it could
--- not be read). Once a whole batch is done, a clock that has not moved is not believed.
function Auction.budgetSpent(beganMs, nowMs, batchDone)
  if not beganMs or not nowMs then return true end
  local spent = nowMs - beganMs
  return spent < 0 or spent >= Auction.WORK_MS or (batchDone and spent == 0)
end

----------------------------------------------------------------------------------------------------
-- Link counters: they show whether the suffix table still fits the game's data

function Auction.newLinkStats()
  return { rows = 0, withBonus = 0, bonus = 0, classic = 0, suffixed = {}, unmapped = {} }
end

local function keepSample(samples, link)
  -- With its bars, the chat frame would show the link and not its text.
  if #samples < Auction.LINK_SAMPLES then samples[#samples + 1] = link:gsub("|", "!") end
end

--- Counts one auction. `from` and `bonuses` are what `Links.parse` said of its link.
function Auction.countLink(stats, link, from, bonuses)
  stats.rows = stats.rows + 1
  if type(link) ~= "string" then return end
  local hasBonus = (bonuses or 0) > 0
  if hasBonus then stats.withBonus = stats.withBonus + 1 end
  if from == "bonus" or from == "classic" then
    stats[from] = stats[from] + 1
    keepSample(stats.suffixed, link)
  elseif hasBonus then
    keepSample(stats.unmapped, link)
  end
end

function Auction.linkLines(stats)
  if not stats then return {} end
  local lines = {
    format("links: %d of %d auctions carried a suffix (bonus lists), %d by the classic field; "
      .. "%d had bonus ids", stats.bonus, stats.rows, stats.classic, stats.withBonus),
  }
  if #stats.suffixed > 0 then lines[1] = lines[1] .. "; e.g. " .. concat(stats.suffixed, " ") end
  if #stats.unmapped > 0 then
    lines[2] = "links: bonus ids that named no suffix, e.g. " .. concat(stats.unmapped, " ")
  end
  return lines
end

----------------------------------------------------------------------------------------------------
-- The scan panel

--- Seconds, rounded up, as "59s" or "1m 00s".
function Auction.duration(seconds)
  seconds = max(0, ceil(seconds))
  if seconds < 60 then return format("%ds", seconds) end
  return format("%dm %02ds", floor(seconds / 60), seconds % 60)
end
local duration = Auction.duration

local IDLE_CAPTIONS = {
  fresh = "Prices are current",
  once = "Prices are current",
  off = "Automatic scans off",
  combat = "Paused during combat",
  searched = "Paused while you search",
  throttle = "Next scan available",
  throttled = "Auction searches paused",
  throttling = "Game is busy",
  readyTimeout = "Game still busy; reopen to retry",
  missing = "Scan unavailable on this client",
  faction = "Waiting for your faction",
  noAnswer = "No auction house response",
}

-- A rate measured over less time than this gives a wild estimate.
local MIN_ESTIMATE_SECONDS = 0.25

local function waitingView(caption)
  return function(view, _, elapsed)
    view.caption, view.indeterminate = caption, true
    view.estimate = duration(elapsed) .. " elapsed"
  end
end

--- Sets the view's ratio, and returns the progress and the total that it stands for.
local function measure(view, state)
  local total = max(0, state.total or 0)
  local progress = min(max(0, state.progress or 0), total)
  view.ratio = total > 0 and progress / total or 0
  return progress, total
end

local function workingView(label)
  return function(view, state, elapsed)
    local progress, total = measure(view, state)
    view.caption = format("%s: %d / %d", label, progress, total)
    if progress > 0 and elapsed >= MIN_ESTIMATE_SECONDS then
      view.estimate = "~" .. duration(elapsed * (total - progress) / progress) .. " this step"
    else
      view.estimate = duration(elapsed) .. " elapsed"
    end
  end
end

local STAGE_VIEWS = {
  ready = waitingView("Waiting for game to be ready"),
  wait = waitingView("Waiting for auction house"),
  read = workingView("Reading auctions"),
  pack = workingView("Preparing prices"),
}

function STAGE_VIEWS.send(view, state, elapsed)
  local sent, total = measure(view, state)
  local secondsPerFrame = max(Auction.SEND_INTERVAL, sent > 0 and elapsed / sent or 0)
  view.caption = format("Sending scan to desktop: %d%%", floor(100 * sent / max(total, 1)))
  view.estimate = "~" .. duration((total - sent) * secondsPerFrame) .. " left"
end

function STAGE_VIEWS.done(view, state, elapsed)
  view.caption = (state.complete and "Scan complete" or "Partial scan") .. "; sending finished"
  view.ratio, view.estimate = 1, duration(elapsed) .. " total"
end

function STAGE_VIEWS.idle(view, state)
  view.caption = IDLE_CAPTIONS[state.reason] or "Waiting to scan"
  if (state.remaining or 0) > 0 then view.estimate = "In " .. duration(state.remaining) end
  if state.reason == "fresh" or state.reason == "once" then view.ratio = 1 end
end

--- What the panel shows for the state that `ns.FillAuctionProgress` gathered:
--- { visible, caption, estimate, ratio, indeterminate }, written into `view` when that is given.
function Auction.progressView(state, view)
  view = view or {}
  view.visible, view.caption, view.estimate = state.visible == true, "Starting scan", ""
  view.ratio, view.indeterminate = nil, false
  local fill = STAGE_VIEWS[state.stage]
  if fill then fill(view, state, state.elapsed or 0) end
  return view
end

----------------------------------------------------------------------------------------------------
-- The scan lines of /qvn status

Auction.THROTTLING_TEXT = "the game is throttling auction searches; relog clears it"

--- How far a bulk transfer is, from the sender's progress record; nil without one.
function Auction.progress(p)
  if not p then return nil end
  if p.done then return p.passes == 2 and "sent twice" or "sent" end
  local wording = p.pass == 1 and "sending %d of %d chunks" or "sending again, %d of %d chunks"
  return format(wording, p.sent - (p.pass - 1) * p.chunks, p.chunks)
end

local function modeText(o)
  if o.standingDown then return "standing down (the Brindle addon scans)" end
  if not o.exportEnabled then return "off (desktop helper not loaded)" end
  if not o.settings.scan then return "automatic scans off (/qvn scan scans now)" end
  return format("on, older than %d min", floor(o.settings.stale / 60))
    .. (o.settings.live and ", again while the window stays open" or "")
end

local function headLine(o)
  local newest = max(Auction.newest(o.scanAt, o.bookAt), Auction.newest(o.ownAt, o.ownBookAt))
  local age = newest > 0 and "last scan " .. Auction.ago(o.now - newest) or "never scanned"
  return format("scan: %s · %s: %s", modeText(o), o.label or "this market", age)
end

local function runningLine(scan)
  if scan.phase == "wait" then return "scan: asked the auction house, waiting for its answer" end
  if scan.phase == "read" then return format("scan: read %d of %d auctions", scan.i, scan.n) end
  return format("scan: packing %d auctions", scan.book.auctions)
end

local OUTCOME_WORDING = {
  throttled = "scan: the auction house gave no answer; waiting to retry (%s)",
  empty = "scan: the auction house answered with nothing (%s)",
}

local function outcomeLine(outcome, now)
  local wording = outcome and OUTCOME_WORDING[outcome.state]
  return wording and format(wording, Auction.ago(now - outcome.at))
end

local STOP_REASONS = { closed = "the window closed", error = "an error" }

local function lastBookLine(last, now)
  local parts = {
    format("scan: %d auctions, %d items %s", last.auctions, last.items, Auction.ago(now - last.at)),
  }
  parts[#parts + 1] = Auction.progress(last.progress)
  if last.cutShort then parts[#parts + 1] = "cut short by a newer transfer" end
  if not last.complete then
    parts[#parts + 1] = format("stopped early (%s)", STOP_REASONS[last.why] or "partial")
  end
  return concat(parts, ", ")
end

local function timingLine(t)
  return format("scan timing: reply %.2fs, reading %.2fs, preparation %.2fs", t.reply, t.read,
    t.prepare) .. (t.send and format(", transmission %.2fs", t.send) or "")
end

--- The lines for the facts that `ns.AuctionLines` gathered.
function Auction.describe(o)
  local lines = { headLine(o) }
  local function add(line) lines[#lines + 1] = line end

  if o.missing then add("can't scan: this client has no " .. o.missing) end
  if o.throttling then add(Auction.THROTTLING_TEXT) end
  if (o.backoff or 0) > 0 then
    -- The sum of two clock readings can land a hair above a whole minute.
    add(format("throttled by the game; next scan in %d min", ceil(o.backoff / 60 - 0.001)))
  end
  add(o.scan and runningLine(o.scan) or outcomeLine(o.lastBook, o.now))
  if o.last then
    add(lastBookLine(o.last, o.now))
    add(format("transfer: %s, %d bytes, %d bid rows / %d price entries",
      o.last.format, o.last.length, o.last.bidRows, o.last.entries))
    add(timingLine(o.last.timing))
  end
  if o.settings.book and (o.replicateIn or 0) > 0 then
    add(format("scan: next scan allowed in %d min (the game throttles it)",
      ceil(o.replicateIn / 60)))
  end
  for _, line in ipairs(Auction.linkLines(o.links)) do add(line) end
  return lines
end
