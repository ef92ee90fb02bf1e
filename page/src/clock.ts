// The grouped view's clock: hour and minutes in the conventions of the interface language.

export function clockFormat(language: string): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat(language, { hour: '2-digit', minute: '2-digit' });
}
