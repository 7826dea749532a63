-- Reading and writing an int array by index: a prime sieve over 10^6 entries, repeated 10 times.
local composite = {}
local primes = 0
for round = 1, 10 do
  for i = 0, 999999 do composite[i] = 0 end
  primes = 0
  for i = 2, 999999 do
    if composite[i] == 0 then
      primes = primes + 1
      for j = i + i, 999999, i do composite[j] = 1 end
    end
  end
end
print(primes)
