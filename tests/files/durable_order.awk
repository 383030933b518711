# Checks the steps of one recorded save, one a line, against the line of durable_order.txt of its
# way; prints what is wrong, nothing when the order is right.
#   awk -v way="in place" -f durable_order.awk durable_order.txt recorded-steps
FNR == NR {
  if ($0 ~ /^#/ || index($0, ": ") == 0 || substr($0, 1, index($0, ": ") - 1) != way) next
  n = split(substr($0, index($0, ": ") + 2), steps, /, /)
  for (i = 1; i <= n; i++) {
    optional[i] = steps[i] ~ /\?$/
    sub(/\?$/, "", steps[i])
    named[steps[i]] = 1
  }
  expected = substr($0, index($0, ": ") + 2)
  next
}
!($0 in named) || $0 == previous { next }
{
  recorded = recorded (recorded == "" ? "" : ", ") $0
  previous = $0
  if (finished || wrong != "") next
  next_at = at + 1
  while (next_at < n && optional[next_at] && steps[next_at] != $0) next_at++
  if (next_at > n || steps[next_at] != $0) {
    wrong = "\"" $0 "\" " (at == 0 ? "first" : "after \"" steps[at] "\"")
    next
  }
  at = next_at
  finished = at == n
}
END {
  if (n == 0) { print way ": no such way in the table"; exit 1 }
  if (wrong == "" && !finished) wrong = "never reached \"" steps[n] "\""
  if (wrong != "") {
    print way ": " wrong "; expected: " expected "; recorded: " recorded
    exit 1
  }
}
