-- Nested float loops with comparisons and an early exit: an escape-time fractal over a 200x200 grid
-- with up to 100 steps per point, drawn 5 times.
local inside = 0
for pass = 1, 5 do
  for py = 0, 199 do
    local ci = py * 0.01 - 1.0
    for px = 0, 199 do
      local cr = px * 0.015 - 2.0
      local zr, zi = 0.0, 0.0
      local n = 0
      while n < 100 do
        local zr2, zi2 = zr * zr, zi * zi
        if zr2 + zi2 > 4.0 then break end
        zi = 2.0 * zr * zi + ci
        zr = zr2 - zi2 + cr
        n = n + 1
      end
      if n == 100 then inside = inside + 1 end
    end
  end
end
print(inside)
