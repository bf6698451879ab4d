#!/usr/bin/perl
# Folds the text lines of a page po4a wrote to the 80 columns of mandoc's style check,
# and drops the blanks po4a leaves at the ends of some lines. mandoc measures a line
# with every character beyond ASCII written as its escape (\[uD55C], eight columns), so
# a Hangul line folds at ten syllables; the page still renders as it did.
# A fold is a break at a blank, which filled text reads as a blank; no-fill blocks,
# requests and the tag line after a .TP (one line, or the tag ends at its fold) are left
# as they are.
# Usage: fold.pl < page > folded
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));

my $limit = 80;
sub Columns { my ($text) = @_; return length($text) + 7 * (() = $text =~ /[^\x00-\x7f]/g); }
my $fill = 1;
my $tag = 0;
while (my $line = <STDIN>) {
  chomp $line;
  $line =~ s/[ \t]+$//;
  $fill = 0 if $line =~ /^\.(nf|EX)\b/;
  $fill = 1 if $line =~ /^\.(fi|EE)\b/;
  my $tagLine = $tag;
  $tag = $line =~ /^\.(TP|TQ)\b/;
  if (!$fill || $tagLine || $line =~ /^[.']/) {
    print "$line\n";
    next;
  }
  while (Columns($line) > $limit) {
    # At the last blank that leaves a piece within the limit, else at the first blank;
    # never at an escaped blank ("\ ").
    my @blanks;
    push @blanks, $-[0] while $line =~ /(?<!\\) +/g;
    my @within = grep { $_ > 0 && Columns(substr($line, 0, $_)) <= $limit } @blanks;
    my @beyond = grep { Columns(substr($line, 0, $_)) > $limit } @blanks;
    my $cut = @within ? $within[-1] : @beyond ? $beyond[0] : 0;
    last if $cut == 0;
    my $piece = substr($line, 0, $cut);
    my $gap = substr($line, $cut) =~ /^( +)/ ? length($1) : 0;
    $line = substr($line, $cut + $gap);
    # groff puts a sentence space after a sentence that ends a line: keep one blank one.
    $piece .= "\\&" if $gap == 1 && $piece =~ /[.?!](?:[)\]"\x27*]|\\f[BIRP])*$/;
    print "$piece\n";
    # A piece that starts with a dot or a quote would be read as a request.
    $line = "\\&$line" if $line =~ /^[.\x27]/;
  }
  print "$line\n";
}
